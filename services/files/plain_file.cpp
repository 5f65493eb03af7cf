#include "services/files/plain_file.h"

#include <winioctl.h>

#include "core/memory/owned.h"
#include "services/files/long_path.h"

namespace orvelline {
namespace {

HANDLE OpenUnbuffered(const wchar_t* path, DWORD creationDisposition) {
  return CreateFileLong(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, creationDisposition, FILE_FLAG_NO_BUFFERING, nullptr);
}

}  // namespace

int SetCompression(HANDLE file, uint16_t state) {
  DWORD returned = 0;
  return DeviceIoControl(file, FSCTL_SET_COMPRESSION, &state, sizeof(state), nullptr, 0, &returned,
                         nullptr) == TRUE
             ? 1
             : 0;
}

DWORD CreatePlainFile(const wchar_t* path, HANDLE* file) {
  if (GetFileFindData(path)) return ERROR_FILE_EXISTS;
  HandleHolder created(OpenUnbuffered(path, CREATE_NEW));
  if (!created) return GetLastError();

  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(created.Get(), &information)) return GetLastError();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_COMPRESSED) &&
      !SetCompression(created.Get(), COMPRESSION_FORMAT_NONE)) {
    return GetLastError();
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_ENCRYPTED) {
    created.Close();
    if (!DecryptFileW(path, 0)) return GetLastError();
    if (file) {
      created.Reset(OpenUnbuffered(path, OPEN_EXISTING));
      if (!created) return GetLastError();
    }
  }
  if (file) *file = created.Detach();
  return ERROR_SUCCESS;
}

HANDLE OpenPlainFile(const wchar_t* path, DWORD creationDisposition) {
  // A missing file reads as all bits set, and its decryption fails without harm.
  DWORD attributes = GetFileAttributesLong(path);
  bool undecrypted = false;
  DWORD decryptionError = ERROR_SUCCESS;
  if ((attributes & FILE_ATTRIBUTE_ENCRYPTED) && !DecryptFileW(path, 0)) {
    decryptionError = GetLastError();
    undecrypted = attributes != INVALID_FILE_ATTRIBUTES;
  }

  HandleHolder opened(OpenUnbuffered(path, creationDisposition));
  if (!opened) return nullptr;
  // Without the file's own attributes, only a file that was there and could not be decrypted is
  // known to be encrypted still.
  bool encrypted = undecrypted;
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(opened.Get(), &information)) {
    attributes = information.dwFileAttributes;
    encrypted = attributes & FILE_ATTRIBUTE_ENCRYPTED;
  }
  // The decryption fails while another program has the file open, and a new file takes the
  // encryption of its folder: either way the file is not plain.
  if (encrypted) {
    SetLastError(undecrypted ? decryptionError : ERROR_FILE_ENCRYPTED);
    return nullptr;
  }
  if ((attributes & FILE_ATTRIBUTE_COMPRESSED) &&
      !SetCompression(opened.Get(), COMPRESSION_FORMAT_NONE)) {
    return nullptr;
  }
  return opened.Detach();
}

}  // namespace orvelline
