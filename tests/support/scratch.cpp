/*
 * Gives tests folders and registry keys to work in, with the file and text helpers that these rest
 * on. A ScratchFolder clears and creates its root, fills it through PutFile and hands it to
 * RemoveTree at its end; a ScratchKey does likewise with Remove, Create and SetRaw, which its
 * other setters call. Setting up reports a failed step by an exception, while clearing away
 * ignores failed deletions, as destructors run it too.
 */
#include "tests/support/scratch.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace orvelline {

namespace fs = std::filesystem;

void Require(bool succeeded, std::string_view step) {
  if (succeeded) return;
  // Read before the message is built, since the allocations for it may change the last error.
  const DWORD error = GetLastError();
  throw std::runtime_error(std::string(step) + " failed, last error " + std::to_string(error));
}

std::wstring FromUtf8(std::string_view text) {
  const int size = static_cast<int>(text.size());
  std::wstring wide(size, L'\0');
  // One unit per byte is always room enough: even a four-byte sequence gives just two units, a
  // surrogate pair. The resize then cuts the text to the count written.
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), size));
  return wide;
}

std::string ToUtf8(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  // Three bytes per unit is the worst case: U+20AC is one unit and three bytes, while a surrogate
  // pair is two units and four bytes.
  std::string bytes(3 * text.size(), '\0');
  bytes.resize(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), 3 * size, nullptr, nullptr));
  return bytes;
}

std::string Utf16Bytes(std::wstring_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)};
}

std::wstring BuiltFile(std::wstring_view name) {
  wchar_t program[MAX_PATH];
  Require(GetModuleFileNameW(nullptr, program, MAX_PATH), "finding the program");
  return (fs::path(program).parent_path() / name).lexically_normal();
}

bool IsOnDisk(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string FileBytes(const std::wstring& path) {
  // Sharing everything lets the file be read while another handle still has it open for writing or
  // deletion.
  const HandleHolder file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  Require(static_cast<bool>(file), "opening " + ToUtf8(path));
  DWORD size = GetFileSize(file.Get(), nullptr);
  std::string bytes(size, '\0');
  Require(ReadFile(file.Get(), bytes.data(), size, &size, nullptr), "reading " + ToUtf8(path));
  return bytes;
}

void PutFile(const std::wstring& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  // OPEN_ALWAYS keeps what an existing file holds, so SetEndOfFile must cut it where the write
  // stopped: 3 bytes put over 10 leave a file of 3.
  const HandleHolder file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
  DWORD size = static_cast<DWORD>(bytes.size());
  Require(
      file && WriteFile(file.Get(), bytes.data(), size, &size, nullptr) && SetEndOfFile(file.Get()),
      "writing " + ToUtf8(path));
}

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const SearchHolder search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  // The first entry comes from opening the search and the later ones from the loop's step, so
  // `entry` is filled whenever the body runs.
  for (bool more = static_cast<bool>(search); more; more = FindNextFileW(search.Get(), &entry)) {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Windows refuses to delete a read-only file, so the attribute has to go first.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  // A junction or a directory link is removed as a link. Descending into it would delete the
  // contents of its target, which may lie outside the tree.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // NamesIn has collected all the names before the first deletion, so the search never runs over
    // a folder that is changing.
    for (const std::wstring& name : NamesIn(path)) RemoveTree(path + L'\\' + name);
  }
  RemoveDirectoryW(path.c_str());
}

ScratchFolder::ScratchFolder() {
  // The name has the same length on every machine, so that a test near a path limit stays near it.
  static std::atomic<unsigned> serial = GetTickCount();
  wchar_t name[32];
  // Two fields of eight hex digits and a dash make 17 characters, so the root has 28. Process 4660
  // gives "00001234-" and then the serial, which differs for each folder of the process.
  swprintf(name, std::size(name), L"%08lx-%08x", GetCurrentProcessId(), serial++);
  root = std::wstring(L"C:\\scratch\\") + name;
  // Process ids are reused, so an earlier run may have left a folder of this very name.
  RemoveTree(root);
  fs::create_directories(root);
}

std::wstring ScratchFolder::File(std::wstring_view name, std::string_view bytes) const {
  PutFile(Path(name), bytes);
  return Path(name);
}

std::wstring ScratchFolder::Folder(std::wstring_view name) const {
  fs::create_directories(Path(name));
  return Path(name);
}

ScratchKey::ScratchKey(HKEY rootKey, std::wstring keyPath, REGSAM keyView)
    : root(rootKey), path(std::move(keyPath)), view(keyView) {
  Remove();
}

KeyHolder ScratchKey::Create(const std::wstring& subkey) const {
  const std::wstring whole = subkey.empty() ? path : path + L'\\' + subkey;
  KeyHolder key;
  // Opens the key if it exists, and otherwise creates it with the missing keys above it. The view
  // has to match the one in Remove, or the two could work on different keys.
  Require(RegCreateKeyExW(root, whole.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                          key.Put(), nullptr) == ERROR_SUCCESS,
          "creating the key " + ToUtf8(whole));
  return key;
}

void ScratchKey::SetText(const std::wstring& subkey, const wchar_t* name,
                         const std::wstring& text) const {
  // The terminator is part of the data here: "ab" is stored as 6 bytes. SetRaw adds none, so a
  // test can store unterminated text through it.
  SetRaw(subkey, name, REG_SZ, Utf16Bytes(text + L'\0'));
}

void ScratchKey::SetDword(const std::wstring& subkey, const wchar_t* name, DWORD value) const {
  SetRaw(subkey, name, REG_DWORD, {reinterpret_cast<const char*>(&value), sizeof value});
}

void ScratchKey::SetRaw(const std::wstring& subkey, const wchar_t* name, DWORD type,
                        std::string_view bytes) const {
  // Windows stores a text's terminator too when one follows the data; make sure that none does.
  const std::string padded = std::string(bytes) + "??";
  // The size leaves out the two bytes of padding, so just the given bytes are stored. The
  // temporary key stays open until the call has returned.
  Require(RegSetValueExW(Create(subkey).Get(), name, 0, type,
                         reinterpret_cast<const BYTE*>(padded.data()),
                         static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS,
          "setting a registry value");
}

void ScratchKey::Remove() const {
  KeyHolder key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | view, key.Put()) != ERROR_SUCCESS) {
    return;
  }
  // Without a subkey name this deletes the values and subkeys but leaves the key itself.
  RegDeleteTreeW(key.Get(), nullptr);
  RegDeleteKeyW(key.Get(), L"");
}

}  // namespace orvelline
