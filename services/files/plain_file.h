// Files read and written without the system's cache, and stored neither compressed nor
// encrypted by the file system.
//
// Both file functions open for reading and writing, share reading and writing, and pass
// FILE_FLAG_NO_BUFFERING: the caller's transfers must then follow the volume's sector rules
// (offsets and sizes in whole sectors, buffers aligned to a sector).
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvelline {

// Sets the file system's compression of the open file; COMPRESSION_FORMAT_NONE switches it off.
// 1 on success, else 0.
int SetCompression(HANDLE file, uint16_t state);

// Makes a new file, switches off the compression that it may have inherited from its folder and
// decrypts it when its folder encrypted it. 0 on success, with the open handle in `file` when that
// is not null; otherwise the Windows error of the failing step (ERROR_FILE_EXISTS when the path
// exists), with no handle left open. A file made before a later step failed stays on disk.
DWORD CreatePlainFile(const wchar_t* path, HANDLE* file = nullptr);

// Opens the file with the given creation disposition, decrypting it first when it is encrypted
// and switching off its compression. The handle, or null on any failure. A file that is still
// encrypted once open (its decryption failed, or its folder encrypted it as it was made) is a
// failure, with the decryption's error or ERROR_FILE_ENCRYPTED as the last error; a file made by
// that open stays on disk.
HANDLE OpenPlainFile(const wchar_t* path, DWORD creationDisposition);

}  // namespace orvelline
