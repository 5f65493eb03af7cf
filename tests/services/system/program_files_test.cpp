// The program-files test against the folder that the shell itself reports, which the test renames
// in the registry. Changing the machine's folder needs a prefix of its own, so it lives here
// rather than beside the other tests of user_info.
#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "services/system/user_info.h"

namespace orvelline {
namespace {

constexpr wchar_t kCurrentVersion[] = L"Software\\Microsoft\\Windows\\CurrentVersion";

// The machine's program-files folder under another name while the object lives. The shell
// reports only a folder that exists.
class RenamedProgramFiles {
 public:
  explicit RenamedProgramFiles(const std::wstring& folder)
      : created(CreateDirectoryW(folder.c_str(), nullptr) != FALSE), path(folder) {
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersion, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      key.Put()) != ERROR_SUCCESS) {
      return;
    }
    wchar_t old[MAX_PATH] = {};
    DWORD size = sizeof old - sizeof(wchar_t);
    if (RegQueryValueExW(key.Get(), kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                         &size) == ERROR_SUCCESS) {
      previous = old;
    }
    renamed = Set(folder);
  }
  RenamedProgramFiles(const RenamedProgramFiles&) = delete;
  RenamedProgramFiles& operator=(const RenamedProgramFiles&) = delete;
  ~RenamedProgramFiles() {
    if (previous) {
      Set(*previous);
    } else if (key) {
      RegDeleteValueW(key.Get(), kValue);
    }
    if (created) RemoveDirectoryW(path.c_str());
  }

  bool Renamed() const { return renamed; }

 private:
  static constexpr wchar_t kValue[] = L"ProgramFilesDir";

  bool Set(const std::wstring& value) const {
    return RegSetValueExW(
               key.Get(), kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }

  bool created;
  std::wstring path;
  KeyHolder key;
  std::optional<std::wstring> previous;
  bool renamed = false;
};

TEST(ProgramFilesFolder, MatchesAFolderWhoseNameTheAnsiCodePageCannotHold) {
  const RenamedProgramFiles renamed(L"C:\\Programme f\u00fcr Tests \u0394");
  ASSERT_TRUE(renamed.Renamed());
  const struct {
    const wchar_t* path;
    bool inside;
  } rows[] = {
      {L"C:\\Programme f\u00fcr Tests \u0394\\Tool\\tool.exe", true},
      {L"C:\\Programme fur Tests \u0394\\Tool\\tool.exe", false},
      {L"C:\\Program Files\\Tool\\tool.exe", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsInProgramFiles(row.path), row.inside) << testing::PrintToString(row.path);
  }
}

}  // namespace
}  // namespace orvelline
