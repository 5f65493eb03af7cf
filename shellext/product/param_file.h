// The parameter file through which the pages ask the product's main program for a container's
// auto-mount setting: the request records go into a new temporary file, the main program runs
// "FileParams" on it and leaves its answer records in the same file, and the file is read back,
// overwritten with zeros and deleted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

#include "core/memory/owned.h"
#include "shellext/product/param_records.h"

namespace orvelline {

// One record in memory: its bytes are the object's own and are wiped before they are freed.
struct cParamRecord {
  int32_t length = 0;
  HeapPtrHolder<uint8_t> data;
};

// One exchange's records, and the file that carries them. Lives on the caller's stack.
class cParamFile {
 public:
  cParamFile() = default;
  cParamFile(const cParamFile&) = delete;
  cParamFile& operator=(const cParamFile&) = delete;
  // Destroy.
  ~cParamFile();

  // Makes a new temporary file whose name begins with `prefix` and takes it as `path`, to be
  // deleted at the end. False, with `path` and `isTemp` unchanged, when none can be made.
  bool UseTempFile(const wchar_t* prefix);

  // Takes the next slot of the ten and copies `length` bytes into it. With every slot taken,
  // nothing happens; when the copy cannot be allocated, the slot stays, empty. True when the bytes
  // were kept.
  bool Append(const void* bytes, int32_t length);
  // A text as the main program reads it: UTF-16LE with its terminator.
  bool AppendText(const wchar_t* text);

  // The record `index` as bytes; empty beyond `count`.
  std::span<const uint8_t> Record(uint32_t index) const;

  // Creates `path` anew and writes every record, its length first. False on any failed or short
  // write, or when there is no path; the file is closed in every case.
  bool Write();

  // Replaces the records by those in `path`, then overwrites the file with zeros through the
  // handle that read it, and deletes it. Reading stops at the tenth record or at one that the
  // file does not hold whole, so no allocation is larger than the file. A file that may be read
  // but not written is deleted unwiped. Once the name is deleted (or found gone) the object has
  // no path any more, so that its end touches no file that has taken the name since; a name that
  // cannot be deleted stays for the end. False only when the file cannot be opened; it is then
  // left in place, unread and unwiped.
  bool ReadAndWipe();

  // What the end of the object does: without a temporary file the records are written to `path`;
  // the records are released; a temporary file is deleted, or marked for deletion at the next
  // restart when it cannot be deleted now. Afterwards the object is empty and has no path, so a
  // second call does nothing.
  void Destroy();

  cParamRecord items[kMaxParamRecords];
  uint32_t count = 0;
  bool isTemp = false;
  wchar_t path[MAX_PATH] = {};

 private:
  void ReleaseRecords();
};

// Parameter files are overwritten in blocks of this size, with unbuffered writes, so that the
// zeros reach the disk instead of only the cache. A page-aligned buffer of this size meets the
// sector alignment that such writes need on disks of 512- and 4096-byte sectors.
inline constexpr DWORD kParamWipeBlock = 4096;

}  // namespace orvelline
