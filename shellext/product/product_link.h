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
  // version is not known. Without a class the search is repeated at the next call; once a class
  // is found, it stays. Threads may call it at the same time.
  uint32_t GetVersionClass();

  // The main program, from the first GetVersionClass that found it; empty until then. It does
  // not change afterwards.
  const wchar_t* MainProgramPath() const;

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
  // Written once, before pathFound is published, and never again.
  wchar_t exePath[MAX_PATH];
  std::atomic<bool> pathFound;
  std::atomic<uint32_t> driverValue;
  // Published with release order: a reader that sees it non-zero sees the whole path.
  std::atomic<uint32_t> versionClass;
};

// Of static storage: all zero at load, and never destroyed.
extern cProductLink g_productLink;

}  // namespace orvelline
