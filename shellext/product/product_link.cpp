#include "shellext/product/product_link.h"

#include "core/text/bounded_text.h"
#include "shellext/launch/launchers.h"
#include "shellext/product/discovery.h"

namespace orvelline {

namespace {

// Only the first thread that finds the program writes its path; the others wait for it.
SRWLOCK g_publishLock = SRWLOCK_INIT;

uint32_t VersionClassOf(uint32_t installedVersion) {
  if (installedVersion >= 0x800) return 8;
  if (installedVersion >= 0x700) return 7;
  return 0;
}

}  // namespace

constinit cProductLink g_productLink{};

uint32_t cProductLink::GetVersionClass() {
  if (const uint32_t stored = versionClass.load(std::memory_order_acquire)) return stored;
  wchar_t found[MAX_PATH] = {};
  if (!FindProductExe(found, MAX_PATH, kMainProgramName)) return 0;
  const uint32_t foundClass = VersionClassOf(GetInstalledVersion());

  AcquireSRWLockExclusive(&g_publishLock);
  if (!pathFound.load(std::memory_order_relaxed)) {
    StrCopyW(exePath, found, MAX_PATH, Terminator::kForce);
    pathFound.store(true, std::memory_order_release);
  }
  if (foundClass != 0 && versionClass.load(std::memory_order_relaxed) == 0)
    versionClass.store(foundClass, std::memory_order_release);
  ReleaseSRWLockExclusive(&g_publishLock);
  return versionClass.load(std::memory_order_acquire);
}

const wchar_t* cProductLink::MainProgramPath() const {
  return pathFound.load(std::memory_order_acquire) ? exePath : L"";
}

int cProductLink::RunCommand(bool wait, const wchar_t* command, const wchar_t* a1,
                             const wchar_t* a2, const wchar_t* a3) const {
  return RunProgram(wait, MainProgramPath(), command, a1, a2, a3);
}

}  // namespace orvelline
