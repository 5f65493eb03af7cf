#include "core/text/code_page.h"

namespace orvelline {

const OsVersionInfo& OsVersionInfo::Get() {
  static const OsVersionInfo info;
  return info;
}

void OsVersionInfo::Init() {
  version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  const DWORD major = version.dwMajorVersion;
  isNT = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  isXPOrLater = isNT && (major > 5 || (major == 5 && version.dwMinorVersion != 0));
  isMajor7OrLater = isNT && major >= 7;
}

UINT OsVersionInfo::TextCodePage() const {
  const bool isWindows95Or98 = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
                               version.dwMajorVersion == 4 && version.dwMinorVersion <= 10;
  return isWindows95Or98 ? CP_ACP : CP_UTF8;
}

bool IsWindows9xFamily() {
  return (GetVersion() & 0x80000000) != 0;
}

UINT GetTextCodePage() {
  return OsVersionInfo::Get().TextCodePage();
}

}  // namespace orvelline
