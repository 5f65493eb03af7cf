#include "shellext/product/product_link.h"

#include "core/text/bounded_text.h"
#include "shellext/launch/launchers.h"
#include "shellext/product/discovery.h"

namespace orvelline {

namespace {

uint32_t VersionClassOf(uint32_t installedVersion) {
  if (installedVersion >= 0x800) return 8;
  if (installedVersion >= 0x700) return 7;
  return 0;
}

}  // namespace

constinit cProductLink g_productLink{};

uint32_t cProductLink::GetVersionClass(wchar_t* path) {
  if (versionClass.load(std::memory_order_acquire) == 0) {
    wchar_t found[MAX_PATH] = {};
    if (FindProductExe(found, MAX_PATH, kMainProgramName)) {
      const uint32_t foundClass = VersionClassOf(GetInstalledVersion());
      AcquireSRWLockExclusive(&publishLock);
      // Another thread may have found a class meanwhile; its path stays with it.
      if (versionClass.load(std::memory_order_relaxed) == 0) {
        StrCopyW(exePath, found, MAX_PATH, Terminator::kForce);
        versionClass.store(foundClass, std::memory_order_release);
      }
      ReleaseSRWLockExclusive(&publishLock);
    }
  }
  return Published(path);
}

uint32_t cProductLink::Published(wchar_t* path) const {
  AcquireSRWLockShared(&publishLock);
  const uint32_t published = versionClass.load(std::memory_order_relaxed);
  if (path) StrCopyW(path, exePath, MAX_PATH, Terminator::kForce);
  ReleaseSRWLockShared(&publishLock);
  return published;
}

void cProductLink::CopyMainProgramPath(wchar_t* path) const {
  Published(path);
}

int cProductLink::RunCommand(bool wait, const wchar_t* command, const wchar_t* a1,
                             const wchar_t* a2, const wchar_t* a3) const {
  wchar_t program[MAX_PATH];
  CopyMainProgramPath(program);
  return RunProgram(wait, program, command, a1, a2, a3);
}

}  // namespace orvelline
