// The page as the shell's own loader of registered property-sheet handlers finds it, with the
// module registered through the registration file that ships.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "resources/ids.h"
#include "tests/shellext/installed_family.h"
#include "tests/shellext/pages/page_fixtures.h"
#include "tests/shellext/pages/page_sheet.h"

namespace orvelline {
namespace {

constexpr wchar_t kShippedDllPath[] = L"C:\\Program Files\\Quarne\\Orvelline\\OVShExt.dll";

std::string ShippedRegistration() {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_SHIPPED_REGISTRATION), RT_RCDATA);
  Require(found != nullptr, "the registration file");
  return {static_cast<const char*>(LoadResource(nullptr, found)), SizeofResource(nullptr, found)};
}

// A quoted text of a registration file, unescaped.
std::wstring Unquoted(const std::string& quoted) {
  std::string text;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
    text += quoted[i];
  }
  return FromUtf8(text);
}

// Writes the keys and texts of a registration file, with the module's path in place of the
// installed one, and takes them away again at the end.
class Registration {
 public:
  Registration(const std::string& file, const std::wstring& modulePath) {
    const std::wstring root = L"HKEY_LOCAL_MACHINE\\";
    std::wstring key;
    size_t start = 0;
    while (start < file.size()) {
      size_t end = file.find('\n', start);
      if (end == std::string::npos) end = file.size();
      std::string line = file.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.starts_with("[") && line.ends_with("]")) {
        key = FromUtf8(line.substr(1, line.size() - 2));
        Require(key.starts_with(root), "a key of the local machine");
        key = key.substr(root.size());
        KeyHolder existing;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, existing.Put()) !=
            ERROR_SUCCESS) {
          made.push_back(std::make_unique<ScratchKey>(HKEY_LOCAL_MACHINE, key));
          made.back()->Create();
        }
        continue;
      }
      const size_t equals = line.find("\"=\"");
      const bool unnamed = line.starts_with("@=\"");
      if (key.empty() || (!unnamed && (!line.starts_with("\"") || equals == std::string::npos)))
        continue;
      const std::wstring name = unnamed ? L"" : Unquoted(line.substr(0, equals + 1));
      std::wstring value = Unquoted(unnamed ? line.substr(2) : line.substr(equals + 2));
      if (value == kShippedDllPath) value = modulePath;
      KeyHolder opened;
      Require(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, opened.Put(), nullptr) == ERROR_SUCCESS,
              "opening a registered key");
      Require(
          RegSetValueExW(opened.Get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS,
          "writing a registered value");
      values.emplace_back(key, name);
    }
  }
  ~Registration() {
    for (const auto& [key, name] : values) {
      KeyHolder opened;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, opened.Put()) ==
          ERROR_SUCCESS)
        RegDeleteValueW(opened.Get(), name.empty() ? nullptr : name.c_str());
    }
  }

 private:
  std::vector<std::unique_ptr<ScratchKey>> made;
  std::vector<std::pair<std::wstring, std::wstring>> values;
};

// Wine's shell exports the array's creation by its ordinal alone.
template <class Function>
Function* ShellExport(const char* name, WORD ordinal) {
  const HMODULE shell = LoadLibraryW(L"shell32.dll");
  FARPROC found = GetProcAddress(shell, name);
  if (!found) found = GetProcAddress(shell, MAKEINTRESOURCEA(ordinal));
  Require(found != nullptr, name);
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(found));
}

class ShellLoader : public InstalledFamily {};

TEST_F(ShellLoader, FindsTheContainerPageThroughTheRegisteredHandler) {
  Install();
  const std::wstring container = scratch.File(L"box.qoc", std::string(512, '\0'));
  const Registration registration(ShippedRegistration(), LoadedModule::BuiltPath());
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    using CreateArray = HPSXA WINAPI(HKEY, const wchar_t*, UINT, IDataObject*);
    using AddFromArray = UINT WINAPI(HPSXA, LPFNADDPROPSHEETPAGE, LPARAM);
    using DestroyArray = void WINAPI(HPSXA);
    const auto create = ShellExport<CreateArray>("SHCreatePropSheetExtArrayEx", 194);
    const auto add = ShellExport<AddFromArray>("SHAddFromPropSheetExtArray", 167);
    const auto destroy = ShellExport<DestroyArray>("SHDestroyPropSheetExtArray", 169);

    const auto selection = FileDropObject({container});
    const HPSXA handlers = create(HKEY_CLASSES_ROOT, L"*", 10, selection.Get());
    ASSERT_NE(handlers, nullptr);
    {
      PageSheet sheet([&](LPFNSVADDPROPSHEETPAGE take, LPARAM self) {
        return add(handlers, take, self) == 1 ? S_OK : E_FAIL;
      });
      EXPECT_EQ(sheet.Result(), S_OK);
      ASSERT_EQ(sheet.Added(), 1u);
      EXPECT_EQ(sheet.Title(), L"Orvelline");
      EXPECT_EQ(sheet.Text(IDC_PATH), container);
    }
    destroy(handlers);
    // Wine's loader never releases the initialisation interface that it asks each handler for,
    // so the one extension object stays, holding the selection; nothing of the page does.
    selection->AddRef();
    EXPECT_EQ(selection->Release(), 2u);
  }
  CoUninitialize();
  // The object that Wine keeps must not keep the module for the tests that follow in this
  // process; nothing will call it again.
  while (const HMODULE left = GetModuleHandleW(L"OVShExt.dll")) FreeLibrary(left);
}

}  // namespace
}  // namespace orvelline
