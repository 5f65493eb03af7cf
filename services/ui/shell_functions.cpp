#include "services/ui/shell_functions.h"

#include <shobjidl.h>

#include <cwchar>
#include <memory>
#include <mutex>
#include <new>

#include "core/binding/com_init.h"
#include "core/memory/id_list.h"
#include "core/memory/owned.h"
#include "core/memory/zero_buffer.h"
#include "core/text/temporaries.h"
#include "services/language/resource_strings.h"

namespace orvelline {
namespace {

constexpr int kTitleCapacity = 80;
// A negative value outside radix 10 shows all 64 bits, and in radix 2 each is a digit.
constexpr int kMostDigits = 64;

// Fetched once and kept for the life of the process.
IMalloc* ShellAllocator() {
  static IMalloc* const allocator = [] {
    IMalloc* fetched = nullptr;
    return SUCCEEDED(SHGetMalloc(&fetched)) ? fetched : nullptr;
  }();
  return allocator;
}

void FreeWithShell(LPITEMIDLIST list) {
  IMalloc* allocator = ShellAllocator();
  if (list && allocator) allocator->Free(list);
}

// The copies of the command line that GetCommandLineArgs has handed out. A copy is never changed
// or freed before unload, since a caller on another thread may still read it; a new one is made
// only when the command line itself has changed since the newest. They are wiped when freed.
class CommandLineCopies {
 public:
  // A copy of the line of `length` characters, or null without memory.
  const wchar_t* CopyOf(const wchar_t* line, int length) {
    const std::lock_guard guard(lock);
    if (newest && newest->text.Size() == length + 1) {
      const auto* copied = static_cast<const wchar_t*>(newest->text.Data());
      if (wmemcmp(copied, line, length) == 0) return copied;
    }
    std::unique_ptr<Copy> copy(new (std::nothrow) Copy);
    wchar_t* text = copy ? copy->text.ReserveW(length + 1) : nullptr;
    if (!text) return nullptr;
    wmemcpy(text, line, length + 1);
    copy->older = std::move(newest);
    newest = std::move(copy);
    return text;
  }

 private:
  struct Copy {
    cZeroBuffer text;
    std::unique_ptr<Copy> older;
  };

  std::mutex lock;
  std::unique_ptr<Copy> newest;
};

}  // namespace

bool BrowseForFolderRes(HMODULE module, UINT titleId, HWND owner, wchar_t* path, UINT flags,
                        int rootCsidl) {
  wchar_t title[kTitleCapacity] = {};
  LoadResString(module, titleId, title, kTitleCapacity, Translate::kYes, CheckPlaceholders::kYes);
  return BrowseForFolder(title, owner, path, flags, rootCsidl);
}

bool BrowseForFolder(const wchar_t* title, HWND owner, wchar_t* path, UINT flags, int rootCsidl) {
  if (!path) return false;
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.lpszTitle = title;
  browse.ulFlags = flags;
  LPITEMIDLIST root = nullptr;
  if (rootCsidl != 0 && SUCCEEDED(SHGetSpecialFolderLocation(owner, rootCsidl, &root))) {
    browse.pidlRoot = root;
  }
  LPITEMIDLIST chosen = SHBrowseForFolderW(&browse);
  bool found = false;
  if (chosen) {
    // Written apart, so that a chosen item without a path leaves the caller's buffer alone.
    wchar_t chosenPath[MAX_PATH] = {};
    found = SHGetPathFromIDListW(chosen, chosenPath) != FALSE;
    if (found) wcscpy_s(path, MAX_PATH, chosenPath);
  }
  FreeWithShell(chosen);
  FreeWithShell(root);
  return found;
}

HRESULT PickFolderDialog(wchar_t* path, DWORD* size, const wchar_t* title,
                         const wchar_t* startFolder, HWND owner) {
  if (!path || !size || *size == 0) return E_INVALIDARG;
  IFileDialog* created = nullptr;
  HRESULT result =
      CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&created));
  if (FAILED(result)) return result;
  const ComHolder<IFileDialog> dialog(created);
  result = dialog.Get()->SetOptions(FOS_PICKFOLDERS);
  if (FAILED(result)) return result;
  if (title) dialog.Get()->SetTitle(title);
  if (startFolder && startFolder[0]) {
    LPITEMIDLIST list = ILCreateFromPathW(startFolder);
    IShellItem* start = nullptr;
    if (list) SHCreateShellItem(nullptr, nullptr, list, &start);
    FreeIdList(list);
    if (start) {
      dialog.Get()->SetFolder(start);
      start->Release();
    }
  }
  result = dialog.Get()->Show(owner);
  if (FAILED(result)) return result;
  IShellItem* picked = nullptr;
  result = dialog.Get()->GetResult(&picked);
  if (FAILED(result)) return result;
  const ComHolder<IShellItem> item(picked);
  wchar_t* name = nullptr;
  result = item.Get()->GetDisplayName(SIGDN_FILESYSPATH, &name);
  if (FAILED(result)) return result;
  const TaskMemoryHolder<wchar_t> owned(name);
  const size_t length = wcslen(name);
  wcsncpy_s(path, *size, name, _TRUNCATE);
  *size = static_cast<DWORD>(length + 1);
  return result;
}

LPITEMIDLIST PathToIdList(const wchar_t* path, bool initialiseCom) {
  const cComInit com(nullptr, initialiseCom);
  if (FAILED(com.result)) return nullptr;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  const ComHolder<IShellFolder> folder(desktop);
  LPITEMIDLIST list = nullptr;
  if (FAILED(folder.Get()->ParseDisplayName(nullptr, nullptr, const_cast<wchar_t*>(path), nullptr,
                                            &list, nullptr))) {
    return nullptr;
  }
  return list;
}

DWORD_PTR GetShellFileInfo(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT infoSize,
                           UINT flags, bool initialiseCom) {
  const cComInit com(nullptr, initialiseCom);
  if (FAILED(com.result)) return 0;
  return SHGetFileInfoW(path, attributes, info, infoSize, flags);
}

bool GetSpecialFolderInfo(SHFILEINFOW* info, UINT flags, int csidl) {
  LPITEMIDLIST list = nullptr;
  if (FAILED(SHGetFolderLocation(nullptr, csidl, nullptr, 0, &list))) return false;
  // SHGetFileInfoW answers 0 for a failure whatever was asked; other answers may be handles or
  // flags, whose value tells nothing more.
  const DWORD_PTR answer = SHGetFileInfoW(reinterpret_cast<const wchar_t*>(list), ~0u, info,
                                          sizeof(SHFILEINFOW), flags | SHGFI_PIDL);
  ILFree(list);
  return answer != 0;
}

const wchar_t* GetCommandLineArgs(bool skipProgram) {
  static CommandLineCopies copies;
  const wchar_t* line = GetCommandLineW();
  const size_t length = wcslen(line);
  if (length >= INT_MAX) return L"";
  const wchar_t* text = copies.CopyOf(line, static_cast<int>(length));
  if (!text) return L"";
  if (!skipProgram) return text;

  const wchar_t* rest = text;
  if (*rest == L'"') {
    rest = wcschr(rest + 1, L'"');
    if (!rest) return L"";
    ++rest;
  } else {
    rest = wcschr(rest, L' ');
    if (!rest) return L"";
    ++rest;
  }
  while (*rest == L' ') ++rest;
  return rest;
}

const wchar_t* IntToText(int value, int radix) {
  cWCStr& text = GetTempWCS();
  // The runtime stops the process for a radix that it does not know.
  if (radix < 2 || radix > 36) {
    text.Assign(L"");
    return text.Text();
  }
  if (text.SetLength(kMostDigits) == 0 || !text.Data()) return L"Null";
  // The runtime is told the whole buffer. Told too little, it ends a host process that has no
  // invalid-parameter handler, such as the file manager.
  _i64tow_s(static_cast<int64_t>(value), text.Data(), static_cast<size_t>(text.Capacity()), radix);
  text.SetLength(kWholeText);
  return text.Text();
}

}  // namespace orvelline
