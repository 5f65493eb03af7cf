// What the extension knows of the installed main program, shared by every extension object of
// the process, and its entry to the product's driver.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace orvelline {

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

  // The driver's value, kept in the object; 0 on failure.
  uint32_t QueryDriverValue();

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
