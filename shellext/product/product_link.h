// What the extension knows of the installed main program, shared by every extension object of
// the process, and its entry to the product's driver.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace orvelline {

class cParamFile;

class cProductLink {
 public:
  // 8 or 7 for the generation of the installed main program, 0 when none is found or its
  // version is not known. Without a class the search is repeated at the next call, and each
  // search that finds the program publishes its path together with the class that it found;
  // once a class is found, neither changes again. `path` (MAX_PATH characters, may be null)
  // receives the path published with the class returned, empty when none is. Threads may call
  // it at the same time.
  uint32_t GetVersionClass(wchar_t* path = nullptr);

  // Copies the main program's path, as the last search published it, into `path` (MAX_PATH
  // characters); empty until a search finds the program.
  void CopyMainProgramPath(wchar_t* path) const;

  // Forward to DrvQueryFolder and DrvQueryMountPoint: the menu and the pages reach the driver
  // only through these.
  bool GetDriveContainer(wchar_t* container, const wchar_t* folder) const;
  bool GetMountInfo(wchar_t* mountPoint, const wchar_t* container, bool* readOnly) const;

  // Starts the main program with the command word and up to three arguments (the first null ends
  // them), as RunProgram does: with `wait`, the program's exit code.
  int RunCommand(bool wait, const wchar_t* command, const wchar_t* a1 = nullptr,
                 const wchar_t* a2 = nullptr, const wchar_t* a3 = nullptr) const;

  // The driver's value, kept in the object; 0 on failure.
  uint32_t QueryDriverValue();

  // Writes the records of `params`, lets the main program answer them in the same file
  // ("FileParams", waited for), and reads the answer back. True when the program was started and
  // the first answer record holds a decimal number, which goes into `state`; `state` is untouched
  // otherwise.
  bool ExchangeParams(cParamFile& params, int* state) const;

  // Whether the main program mounts `container` automatically. `drive` (MAX_PATH characters, may
  // be null) receives the drive that it names; with a drive asked for, an answer without one
  // counts as false. Every failure is a plain false.
  bool GetAutoMount(const wchar_t* container, wchar_t* drive) const;

  // Asks the main program, without waiting, to mount `container` on `drive` automatically or no
  // more. True when the program was started.
  bool SetAutoMount(const wchar_t* container, const wchar_t* drive, bool on) const;

 private:
  // The published path and class, written together under the lock; once the class is not 0,
  // neither changes again.
  uint32_t Published(wchar_t* path) const;

  mutable SRWLOCK publishLock = SRWLOCK_INIT;
  wchar_t exePath[MAX_PATH];
  std::atomic<uint32_t> driverValue;
  // Read without the lock only to skip a search once a class is found.
  std::atomic<uint32_t> versionClass;
};

// Of static storage: all zero at load, and never destroyed.
extern cProductLink g_productLink;

}  // namespace orvelline
