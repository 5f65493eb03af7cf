#include "shellext/product/discovery.h"

#include <algorithm>
#include <cwchar>
#include <initializer_list>

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/system/registry.h"

namespace orvelline {
namespace {

constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr wchar_t kExtension[] = L".exe";
constexpr DWORD kVersionTextBytes = 200;

bool KeyOpens(const wchar_t* subkey) {
  KeyHolder key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ | g_regViewFlags, key.Put()) ==
         ERROR_SUCCESS;
}

// The decimal number at the start of a text: blanks, a sign, digits. Nothing of that is 0, and so
// is a negative number; a huge one stays below what a shift by 8 keeps.
uint32_t LeadingMajor(const wchar_t* text) {
  while (IsBlankW(*text)) ++text;
  const bool negative = *text == L'-';
  if (*text == L'-' || *text == L'+') ++text;
  uint32_t major = 0;
  for (; IsDigitW(*text); ++text) major = std::min<uint32_t>(major * 10 + (*text - L'0'), 0xFFFFFF);
  return negative ? 0 : major;
}

// Builds a candidate from its parts, puts it in the output and tests it. One that does not fit is
// neither put there nor tried, and neither is one that is no full path: it would be looked for,
// and started, in whatever folder the host is in.
bool TryCandidate(wchar_t* output, int capacity, std::initializer_list<const wchar_t*> parts) {
  cWCS candidate;
  for (const wchar_t* part : parts) candidate.Append(part);
  if (candidate.Length() >= capacity || !IsFullPath(candidate.View())) return false;
  StrCopyW(output, candidate.Text(), capacity, Terminator::kForce);
  return PathExists(output);
}

}  // namespace

bool GetUninstallString(const wchar_t* program, wchar_t* output) {
  cWCS subkey(kUninstallKey);
  subkey.Append(program);
  return ReadTextValue(HKEY_LOCAL_MACHINE, subkey.Text(), g_regViewFlags, L"UninstallString",
                       output, MAX_PATH * sizeof(wchar_t));
}

bool GetInstallDirFromUninstall(wchar_t* folder, const wchar_t* program) {
  wchar_t command[MAX_PATH];
  if (!GetUninstallString(program, command) || !command[0]) return false;
  const wchar_t* quote = std::wcschr(command + 1, L'"');
  if (!quote || quote[1] != L' ') return false;
  const wchar_t* installedFile = quote + 2;
  // A relative name would be found in the host's current folder, not in the install folder.
  if (!IsFullPath(installedFile) || !PathExists(installedFile)) return false;
  wchar_t parent[MAX_PATH];
  wchar_t name[MAX_PATH];
  if (!SplitPathAt(installedFile, parent, name)) return false;
  // The folder is shorter than the command that holds it, so its backslash fits.
  StrCopyW(folder, parent, MAX_PATH, Terminator::kForce);
  StrAppendW(folder, L"\\", MAX_PATH, Terminator::kForce);
  return true;
}

bool GetProductInstallDir(wchar_t* folder, bool mainProgram) {
  return GetInstallDirFromUninstall(folder, mainProgram ? kMainProgramName : kWiperName);
}

bool FindProductExe(wchar_t* output, int capacity, const wchar_t* name) {
  if (!output || capacity <= 0 || !name) return false;
  const bool isMain = std::wcscmp(name, kMainProgramName) == 0;
  const bool isWiper = std::wcscmp(name, kWiperName) == 0;
  // The wiping program may have a folder of its own; the others live beside the main program.
  const std::initializer_list<const wchar_t*> owners =
      isMain    ? std::initializer_list<const wchar_t*>{kMainProgramName}
      : isWiper ? std::initializer_list<const wchar_t*>{kWiperName, kMainProgramName}
                : std::initializer_list<const wchar_t*>{kMainProgramName, name};
  wchar_t base[MAX_PATH];
  if (std::ranges::none_of(
          owners, [&](const wchar_t* owner) { return GetInstallDirFromUninstall(base, owner); }))
    return false;

  if (TryCandidate(output, capacity, {base, name, kExtension})) return true;
  if (isMain) return false;
  if (TryCandidate(output, capacity, {base, name, L"\\", name, kExtension})) return true;

  // The parent of the install folder, with its backslash; empty when there is none.
  wchar_t parent[MAX_PATH];
  StrCopyW(parent, base, MAX_PATH, Terminator::kForce);
  const int baseLength = StrLen(parent);
  if (baseLength > 0) parent[baseLength - 1] = L'\0';
  wchar_t* parentEnd = std::wcsrchr(parent, L'\\');
  parent[parentEnd ? parentEnd - parent + 1 : 0] = L'\0';
  if (TryCandidate(output, capacity, {parent, name, L"\\", name, kExtension})) return true;

  wchar_t own[MAX_PATH];
  return GetInstallDirFromUninstall(own, name) &&
         TryCandidate(output, capacity, {own, name, kExtension});
}

uint32_t GetInstalledVersion() {
  if (KeyOpens(L"SOFTWARE\\Quarne\\Orvelline\\8.0")) return 0x800;
  if (KeyOpens(L"SOFTWARE\\Quarne\\Orvelline\\7.0")) return 0x700;
  if (!KeyOpens(kProductKey)) return 0;
  wchar_t text[kVersionTextBytes / sizeof(wchar_t)] = {};
  DWORD type = REG_NONE;
  if (!ReadTextValue(HKEY_LOCAL_MACHINE, kProductKey, g_regViewFlags, nullptr, text, sizeof text,
                     &type) ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return 0;
  return LeadingMajor(text) << 8;
}

}  // namespace orvelline
