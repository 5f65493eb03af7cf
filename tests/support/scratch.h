// Folders and registry keys that clean up after themselves. Failures of the set-up throw.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/memory/owned.h"

namespace orvelline {

// Throws, naming the step and the last error, unless it succeeded.
void Require(bool succeeded, std::string_view step);

std::wstring FromUtf8(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// The bytes of a UTF-16 text, without a mark or a terminator.
std::string Utf16Bytes(std::wstring_view text);

// The path of a file beside the running program, where the build puts the stand-ins.
std::wstring BuiltFile(std::wstring_view name);

bool IsOnDisk(const std::wstring& path);
std::string FileBytes(const std::wstring& path);
// Creates the folders on the way too.
void PutFile(const std::wstring& path, std::string_view bytes);
// The names in a folder, sorted.
std::vector<std::wstring> NamesIn(const std::wstring& folder);
void RemoveTree(const std::wstring& path);

// A new, empty folder on drive C: whose path holds no blank.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() { RemoveTree(root); }

  // Without a trailing backslash.
  const std::wstring& Path() const { return root; }
  std::wstring Path(std::wstring_view name) const { return root + L'\\' + std::wstring(name); }

  // These create the item, with the folders above it, and return its path.
  std::wstring File(std::wstring_view name, std::string_view bytes = {}) const;
  std::wstring Folder(std::wstring_view name) const;

 private:
  std::wstring root;
};

// A registry key that starts out empty, whatever an interrupted run left, and is deleted with all
// below it. `view` is 0 or KEY_WOW64_32KEY. Values go into the key or a subkey, made on demand.
class ScratchKey {
 public:
  ScratchKey(HKEY rootKey, std::wstring keyPath, REGSAM keyView = 0);
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;
  ~ScratchKey() { Remove(); }

  KeyHolder Create(const std::wstring& subkey = {}) const;
  void SetText(const std::wstring& subkey, const wchar_t* name, const std::wstring& text) const;
  void SetDword(const std::wstring& subkey, const wchar_t* name, DWORD value) const;
  void SetRaw(const std::wstring& subkey, const wchar_t* name, DWORD type,
              std::string_view bytes) const;
  void Remove() const;

 private:
  HKEY root;
  std::wstring path;
  REGSAM view;
};

}  // namespace orvelline
