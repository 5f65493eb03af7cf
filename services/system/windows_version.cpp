#include "services/system/windows_version.h"

#include <cstdio>
#include <memory>
#include <new>

#include "core/memory/owned.h"
#include "core/text/code_page.h"
#include "core/text/format.h"
#include "core/text/plain_text.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"

namespace orvelline {
namespace {

constexpr DWORD kManifestSearchBytes = 1 << 20;
constexpr DWORD kWindows8Build = 9200;
constexpr DWORD kWindows81Build = 9600;
constexpr DWORD kWindows7Sp1Build = 7601;
// On the Windows 95 family the build field carries major and minor in its high word.
constexpr DWORD kWindows98Build = 0x040A07CE;
constexpr DWORD kWindowsMeBuild = 0x045A0BB8;
constexpr char kWindows10Id[] = "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a";
constexpr char kWindows81Id[] = "1f676c76-80e1-4239-95bb-83d0f6d0da78";

OSVERSIONINFOA PlainVersion() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  return version;
}

OSVERSIONINFOEXA ExtendedVersion() {
  OSVERSIONINFOEXA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version));
  return version;
}

bool IsNt(const OSVERSIONINFOA& version) {
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool Is9x(const OSVERSIONINFOA& version) {
  return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool IsXPOrLaterNumbers(DWORD major, DWORD minor) {
  return major > 5 || (major == 5 && minor != 0);
}

// Reads the whole file, or its last MiB, and looks for the pattern.
bool FileHolds(const wchar_t* path, const char* pattern) {
  const HandleHolder file(CreateFileLong(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return false;
  DWORD toRead = static_cast<DWORD>(size.QuadPart);
  if (size.QuadPart > kManifestSearchBytes) {
    const LARGE_INTEGER start{.QuadPart = size.QuadPart - kManifestSearchBytes};
    if (!SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN)) return false;
    toRead = kManifestSearchBytes;
  }
  const std::unique_ptr<char[]> bytes(new (std::nothrow) char[toRead + 1]);
  DWORD read = 0;
  if (!bytes || !ReadFile(file.Get(), bytes.get(), toRead, &read, nullptr) || read != toRead) {
    return false;
  }
  return MemFind(bytes.get(), read, pattern);
}

}  // namespace

bool IsWindows2000OrLater() {
  return PlainVersion().dwMajorVersion >= 5;
}

bool IsWindowsXPOrLaterAny() {
  const OSVERSIONINFOA version = PlainVersion();
  return IsXPOrLaterNumbers(version.dwMajorVersion, version.dwMinorVersion);
}

bool IsWindowsXPOrLater() {
  static const OsVersionInfo info;
  return info.isXPOrLater;
}

bool IsWindowsVistaOrLater() {
  const OSVERSIONINFOA version = PlainVersion();
  return IsNt(version) && version.dwMajorVersion >= 6;
}

bool IsWindows7OrLater() {
  const OSVERSIONINFOA version = PlainVersion();
  const DWORD major = version.dwMajorVersion;
  return IsNt(version) && (major > 6 || (major == 6 && version.dwMinorVersion != 0));
}

bool IsWindows7SP1OrLater() {
  const OSVERSIONINFOA version = PlainVersion();
  const DWORD major = version.dwMajorVersion;
  const DWORD minor = version.dwMinorVersion;
  return IsNt(version) &&
         (major > 6 || (major == 6 && minor > 1) ||
          (major == 6 && minor == 1 && version.dwBuildNumber >= kWindows7Sp1Build));
}

bool IsNtMajor7OrLater() {
  static const OsVersionInfo info;
  return info.isMajor7OrLater;
}

bool IsWindows98OrLater9x() {
  const OSVERSIONINFOA version = PlainVersion();
  return Is9x(version) && version.dwMajorVersion >= 4 && version.dwMinorVersion >= 10 &&
         version.dwBuildNumber >= kWindows98Build;
}

bool IsWindowsMe() {
  const OSVERSIONINFOA version = PlainVersion();
  return Is9x(version) && version.dwMajorVersion >= 4 && version.dwMinorVersion >= 90 &&
         version.dwBuildNumber >= kWindowsMeBuild;
}

bool IsHomeEdition() {
  const OSVERSIONINFOEXA version = ExtendedVersion();
  return IsXPOrLaterNumbers(version.dwMajorVersion, version.dwMinorVersion) &&
         (version.wSuiteMask & VER_SUITE_PERSONAL) != 0;
}

bool IsWindows10OrLater(bool orLater) {
  const OSVERSIONINFOEXA version = ExtendedVersion();
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  static const bool hostDeclares10 = ManifestSupportsOS(kWindows10Id);
  const DWORD major = version.dwMajorVersion;
  const DWORD minor = version.dwMinorVersion;
  if (hostDeclares10) return major == 10 || (major > 10 && orLater);
  if (major != 6) return major > 6 && orLater;
  if (minor < 2) return false;
  if (minor > 2) return orLater;
  // 6.2.9200 is also what a later system shows a host that does not declare it.
  if (version.dwBuildNumber == kWindows8Build) return true;
  return version.dwBuildNumber > kWindows8Build && orLater;
}

bool IsWindows81OrLater(bool orLater) {
  const OSVERSIONINFOA version = PlainVersion();
  if (!IsNt(version)) return false;
  static const bool hostDeclares81 = ManifestSupportsOS(kWindows81Id);
  const DWORD major = version.dwMajorVersion;
  const DWORD minor = version.dwMinorVersion;
  const DWORD build = version.dwBuildNumber;
  if (major != 6) return major > 6 && orLater;
  switch (minor) {
    case 3:
      if (!hostDeclares81) return orLater;
      return build == kWindows81Build || (build > kWindows81Build && orLater);
    case 2:
      // Below the release build of Windows 8 no later system can be behind the numbers.
      return !hostDeclares81 && build >= kWindows8Build && orLater;
    case 0:
    case 1:
      return false;
    default:
      return orLater;
  }
}

bool ManifestSupportsOS(const char* id) {
  char pattern[256];
  const int written = std::snprintf(pattern, sizeof pattern, "<supportedOS Id=\"{%s}\"", id);
  if (written < 0 || written >= static_cast<int>(sizeof pattern)) return false;
  wchar_t program[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  cWCSF manifest;
  manifest.Format(L"%s.manifest", program);
  return FileHolds(PathExists(manifest.Text()) ? manifest.Text() : program, pattern);
}

const wchar_t* GetOsVersionText() {
  // Formatted under the one-time initialisation, so that threads asking first at the same time
  // do not format the same string at once.
  static const cWCStr text = [] {
    const OSVERSIONINFOA version = PlainVersion();
    cWCStr formatted;
    formatted.Format(L"OS: PlatformId %X, Major %d, Minor %d, Build %d ", version.dwPlatformId,
                     version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
    return formatted;
  }();
  return text.Text();
}

}  // namespace orvelline
