/*
 * Exercises the wrapper that loads a DLL, looks up its exports, calls its optional hooks and frees
 * it again, with the outcome kept as a status, a path, a module and a last looked-up pointer. A
 * helper DLL logs its hook calls in an environment variable, which the tests read and clear to
 * check order. Patched imports let other tests look inside a load, and recorded message boxes show
 * which failures are reported. A test that leaves hook calls behind must clear the log, or the
 * next reader sees them.
 */
#include "core/binding/dll.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A module with the three hooks; it logs their calls in the environment.
const std::wstring& HookModule() {
  // The string is static, so pointers taken from it with c_str() stay valid for the whole run.
  static const std::wstring path = BuiltFile(L"hook_module.dll");
  return path;
}

// The hooks called since the last look, in order.
std::wstring TakeHookCalls() {
  wchar_t calls[1024] = L"";
  // The environment belongs to the process, so the log survives the unloading of the DLL that
  // wrote it. Deleting the variable makes the next look start empty, and a missing variable reads
  // as an empty string.
  GetEnvironmentVariableW(L"HOOK_CALLS", calls, 1024);
  SetEnvironmentVariableW(L"HOOK_CALLS", nullptr);
  return calls;
}

bool IsLoaded(const wchar_t* name) {
  // GetModuleHandleW takes no reference, so asking does not itself keep the module loaded.
  return GetModuleHandleW(name) != nullptr;
}

// The lock and the fields, as a debugger sees them.
struct OpenDll : CDll {
  using CDll::callEnvironment;
  using CDll::CDll;
  using CDll::lock;
};

TEST(Dll, StartsUnboundAndLooksNothingUp) {
  CDll dll;
  EXPECT_EQ(dll.getLastError(), CDll::kNotLoaded);
  EXPECT_EQ(dll.getProc(), nullptr);
  EXPECT_EQ(dll.getModule(), nullptr);
  // The pointer starts out as a real address, so the null check below proves that a failed look-up
  // clears the output instead of leaving it alone.
  FARPROC proc = ::GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "Sleep");
  EXPECT_FALSE(dll.GetProcAddress("GetFileVersionInfoW", Report::kShowBox, &proc));
  EXPECT_EQ(proc, nullptr);
  EXPECT_EQ(dll.FindProc("GetFileVersionInfoW", Report::kShowBox), nullptr);
  dll.Unload();
  // Unloading an object that never held a module keeps kNotLoaded; kUnloaded is the status after a
  // bound module has been let go.
  EXPECT_EQ(dll.getLastError(), CDll::kNotLoaded);
  EXPECT_FALSE(dll.CallUpdateModuleTranslation());
}

TEST(Dll, KeepsTheModuleWhenAnExportIsMissing) {
  CDll dll(SearchOrder::kStandard, L"version.dll", "NoSuchExport", Report::kSilent);
  EXPECT_EQ(dll.getLastError(), CDll::kExportMissing);
  EXPECT_EQ(dll.getProc(), nullptr);
  EXPECT_NE(dll.getModule(), nullptr);
  EXPECT_STREQ(dll.getPath(), L"version.dll");

  FARPROC proc = nullptr;
  // The module was kept, so a later look-up can still succeed. It then replaces both the null
  // pointer and the kExportMissing status.
  EXPECT_TRUE(dll.GetProcAddress("GetFileVersionInfoW", Report::kSilent, &proc));
  EXPECT_EQ(proc, ::GetProcAddress(dll.getModule(), "GetFileVersionInfoW"));
  EXPECT_EQ(dll.getProc(), proc);
  EXPECT_EQ(dll.getLastError(), CDll::kBound);
}

TEST(Dll, CallsTheHooksAroundEachModuleItBinds) {
  {
    CDll dll(SearchOrder::kStandard, HookModule().c_str(), nullptr, Report::kSilent);
    EXPECT_EQ(dll.getLastError(), CDll::kBound);
    EXPECT_EQ(TakeHookCalls(), L"StartupHook(own);");
    // The hook's look-up is the last one made.
    EXPECT_EQ(dll.getProc(), ::GetProcAddress(dll.getModule(), "StartupHook"));

    // A second load lets the first module go before it binds the next.
    EXPECT_TRUE(dll.Load(SearchOrder::kStandard, HookModule().c_str(), nullptr, Report::kSilent));
    EXPECT_EQ(TakeHookCalls(), L"ShutdownHook;StartupHook(own);");

    EXPECT_TRUE(dll.CallUpdateModuleTranslation());
    EXPECT_EQ(TakeHookCalls(), L"RelabelHook;");

    dll.Unload();
    EXPECT_EQ(TakeHookCalls(), L"ShutdownHook;");
    EXPECT_EQ(dll.getLastError(), CDll::kUnloaded);
    EXPECT_FALSE(IsLoaded(L"hook_module.dll"));

    // An unloaded object can be loaded again, and the startup hook runs as it did the first time.
    EXPECT_TRUE(dll.Load(SearchOrder::kAltered, HookModule().c_str(), nullptr, Report::kSilent));
    EXPECT_EQ(TakeHookCalls(), L"StartupHook(own);");
  }
  // Destruction frees what is still bound.
  EXPECT_EQ(TakeHookCalls(), L"ShutdownHook;");
  EXPECT_FALSE(IsLoaded(L"hook_module.dll"));
}

TEST(Dll, CallsNoHookWithTheSwitchOff) {
  OpenDll dll;
  dll.SetCallEnvironment(false);
  ASSERT_TRUE(
      dll.Load(SearchOrder::kStandard, HookModule().c_str(), "RelabelHook", Report::kSilent));
  // With the switch off no hook is looked up after the requested export, so the pointer is still
  // that of RelabelHook and not of StartupHook.
  const FARPROC relabel = dll.getProc();
  dll.Unload();
  EXPECT_EQ(TakeHookCalls(), L"");
  // Unloading keeps the last pointer; the status says that it is stale.
  EXPECT_EQ(dll.getLastError(), CDll::kUnloaded);
  EXPECT_EQ(dll.getProc(), relabel);
}

TEST(Dll, BindsAModuleWithoutHooksOrRelabelling) {
  CDll dll(SearchOrder::kStandard, "version.dll", nullptr, Report::kSilent);
  // The hooks are optional: neither their absence at load time nor the failed relabelling call
  // below turns the status into kExportMissing.
  EXPECT_EQ(dll.getLastError(), CDll::kBound);
  EXPECT_EQ(dll.getProc(), nullptr);
  EXPECT_FALSE(dll.CallUpdateModuleTranslation());
  EXPECT_EQ(dll.getLastError(), CDll::kBound);
}

// A derived class's Unload does not keep the module alive past the object.
TEST(Dll, DestructionFreesTheModuleWhateverADerivedUnloadDoes) {
  struct Sticky : CDll {
    void Unload() override {}
  };
  {
    Sticky dll;
    ASSERT_TRUE(dll.Load(SearchOrder::kStandard, HookModule().c_str(), nullptr, Report::kSilent));
    // The call through the base reaches the empty override, so the module stays. During
    // destruction the derived part is already gone, and the base frees the module itself.
    static_cast<CDll&>(dll).Unload();
    EXPECT_TRUE(IsLoaded(L"hook_module.dll"));
  }
  EXPECT_FALSE(IsLoaded(L"hook_module.dll"));
  EXPECT_EQ(TakeHookCalls(), L"StartupHook(own);ShutdownHook;");
}

TEST(Dll, LoadsOnDemandThroughItsUnlockedHelpers) {
  CDll dll;
  EXPECT_FALSE(
      dll.GetProcOrLoad(SearchOrder::kStandard, "version.dll", "NoSuchExport", Report::kSilent));
  EXPECT_EQ(dll.getLastError(), CDll::kExportMissing);
  // A module is already bound, so the name is not tried: a DLL that does not exist still gives
  // success, and the stored path stays version.dll.
  EXPECT_TRUE(dll.LoadIfNeeded(SearchOrder::kStandard, "no-such.dll", Report::kSilent));
  EXPECT_STREQ(dll.getPath(), L"version.dll");
  // Here too the bound version.dll answers, and just the export is looked up.
  EXPECT_TRUE(
      dll.GetProcOrLoad(SearchOrder::kStandard, L"no-such.dll", "VerQueryValueW", Report::kSilent));
  EXPECT_EQ(dll.FindProc("VerQueryValueW", Report::kSilent),
            ::GetProcAddress(dll.getModule(), "VerQueryValueW"));

  CDll fresh;
  // With nothing bound, the same helper does load the module it is given.
  EXPECT_TRUE(fresh.LoadIfNeeded(SearchOrder::kStandard, "version.dll", Report::kSilent));
  EXPECT_EQ(fresh.getLastError(), CDll::kBound);
}

TEST(Dll, KeepsTheFirst259CharactersOfAPath) {
  // The start has 20 characters and grows by 2 until it has 290; the file name makes it 301.
  std::wstring path = L"C:\\windows\\system32\\";
  while (path.size() < 290) path += L".\\";
  path += L"version.dll";
  CDll dll;
  // The first 259 characters end inside the run of dots and name no DLL, so success shows that the
  // load received the whole path and that just the stored copy is cut.
  ASSERT_TRUE(dll.Load(SearchOrder::kStandard, path.c_str(), nullptr, Report::kSilent));
  EXPECT_EQ(dll.getPath(), path.substr(0, 259));
}

TEST(Dll, RefusesACharPathThatItWouldHaveToCut) {
  // The first 259 characters of this path name a DLL that exists; the path itself does not.
  std::string named = "C:\\windows\\system32\\";
  while (named.size() < 259 - std::strlen("version.dll")) named += ".\\";
  named += "version.dll";
  // 20 characters plus 114 pairs make 248, and the 11 of version.dll make exactly 259. The suffix
  // then gives 267, so a cut would load a DLL that nobody asked for.
  ASSERT_EQ(named.size(), 259u);
  const std::string longer = named + ".missing";

  const MessageBoxes boxes;
  CDll dll(SearchOrder::kStandard, longer.c_str(), nullptr, Report::kShowBox);
  EXPECT_EQ(dll.getLastError(), CDll::kNotLoaded);
  EXPECT_EQ(dll.getModule(), nullptr);
  EXPECT_EQ(dll.getPath(), std::wstring(named.begin(), named.end()));
  // The box names the stored, cut path, while 206 is ERROR_FILENAME_EXCED_RANGE, the reason for
  // the refusal.
  EXPECT_THAT(boxes.Texts(),
              ElementsAre(L"Can not load module " + std::wstring(named.begin(), named.end()) +
                          L"\nerr - 206"));

  // Exactly 259 characters still fit, so the limit itself is accepted.
  EXPECT_TRUE(dll.Load(SearchOrder::kStandard, named.c_str(), nullptr, Report::kSilent));
  EXPECT_EQ(dll.getLastError(), CDll::kBound);
}

TEST(Dll, RecordsWhichMethodHoldsItsLock) {
  OpenDll dll;
  std::wstring owners;
  // The replacement runs in the middle of a load, the one moment at which the test can see the
  // lock held and its owner fields filled in.
  const auto patch = PATCH_IMPORT(ThisProgram(), LoadLibraryExW,
                                  [&](const wchar_t* name, HANDLE file, DWORD flags) {
                                    owners += dll.lock.ownerFunction;
                                    owners += L';';
                                    // Depth 1 means that the lock is taken once per load, for the
                                    // char overload as for the wide one.
                                    EXPECT_EQ(dll.lock.depth, 1);
                                    EXPECT_GT(dll.lock.ownerLine, 0);
                                    EXPECT_EQ(dll.lock.ownerThreadId, GetCurrentThreadId());
                                    return REAL(LoadLibraryExW)(name, file, flags);
                                  });
  dll.Load(SearchOrder::kStandard, "version.dll", nullptr, Report::kSilent);
  dll.Load(SearchOrder::kStandard, L"version.dll", nullptr, Report::kSilent);
  EXPECT_EQ(owners, L"CDll::Load;CDll::Load;");
  EXPECT_EQ(dll.lock.ownerFunction, nullptr);
  EXPECT_EQ(dll.lock.depth, 0);
}

// Another thread sees a load either before it starts or once it has returned, never halfway.
TEST(Dll, ShowsNoHalfDoneLoadToAnotherThread) {
  // The module is bound before the thread starts, so kBound is the right answer from the first
  // look on.
  CDll dll(SearchOrder::kStandard, HookModule().c_str(), nullptr, Report::kSilent);
  std::atomic<bool> loading = true;
  std::thread loader([&] {
    // Each round frees the module and binds it again, so a reader not held back by the lock could
    // catch the status in between.
    for (int i = 0; i < 100; ++i)
      dll.Load(SearchOrder::kStandard, HookModule().c_str(), "RelabelHook", Report::kSilent);
    loading = false;
  });
  int looks = 0;
  for (; loading; ++looks) {
    const DWORD status = dll.getLastError();
    ASSERT_EQ(status, CDll::kBound) << "after " << looks << " looks";
  }
  loader.join();
  // The result is dropped on purpose: the call clears what the many loads have logged, so that the
  // next test starts with an empty log.
  TakeHookCalls();
}

TEST(Dll, ShowsAFixedBoxForEachFailureItIsAskedToReport) {
  const MessageBoxes boxes;
  CDll dll(SearchOrder::kStandard, "C:\\missing\\caf\xE9.dll", nullptr, Report::kShowBox);
  EXPECT_EQ(dll.getLastError(), CDll::kNotLoaded);
  EXPECT_EQ(dll.getModule(), nullptr);
  // Each byte of a char path stands for the character of the same value.
  EXPECT_STREQ(dll.getPath(), L"C:\\missing\\caf\u00E9.dll");

  // A character that has no byte leaves the path out of the box.
  EXPECT_FALSE(
      dll.Load(SearchOrder::kStandard, L"C:\\missing\\\u0416.dll", nullptr, Report::kShowBox));
  EXPECT_FALSE(
      dll.Load(SearchOrder::kStandard, "C:\\missing\\quiet.dll", nullptr, Report::kSilent));

  EXPECT_FALSE(dll.Load(SearchOrder::kStandard, "version.dll", "Foo", Report::kShowBox));
  EXPECT_EQ(dll.getLastError(), CDll::kExportMissing);
  EXPECT_FALSE(dll.GetProcAddress("Bar", Report::kSilent));
  // An ordinal is a number disguised as a string pointer and must not be read as text; the box
  // shows it as '#9999'.
  EXPECT_FALSE(dll.GetProcAddress(MAKEINTRESOURCEA(9999), Report::kShowBox));

  // Six failures give four boxes, because quiet.dll and Bar were asked for silently. Error 126 is
  // ERROR_MOD_NOT_FOUND.
  EXPECT_THAT(
      boxes.Texts(),
      ElementsAre(L"Can not load module C:\\missing\\caf\u00E9.dll\nerr - 126",
                  L"Can not load module \nerr - 126", L"Can not get procedure address - 'Foo'",
                  L"Can not get procedure address - '#9999'"));
  for (const ShownBox& box : boxes.Shown()) {
    EXPECT_EQ(box.caption, L"Error");
    EXPECT_EQ(box.owner, nullptr);
  }
}

TEST(Dll, ShowsNoBoxWhenMessageBoxesCannotBeBound) {
  const MessageBoxes boxes;
  const HiddenExport hidden(ThisProgram(), "MessageBoxA");
  // MessageBoxA itself returns 0 on failure, so -1 tells a missing function apart from a box that
  // failed to open.
  EXPECT_EQ(ShowErrorMessageBox(nullptr, "text", "caption", MB_OK), -1);
  EXPECT_THAT(boxes.Shown(), IsEmpty());
}

TEST(Dll, LoadsWithTheLastErrorOfTheLoad) {
  DWORD error = 0;
  EXPECT_EQ(LoadLibraryWithError(L"C:\\missing\\none.dll", 0, &error), nullptr);
  EXPECT_EQ(error, DWORD{ERROR_MOD_NOT_FOUND});
  // The error pointer is optional, and null simply means that the caller does not want the code.
  EXPECT_EQ(LoadLibraryWithError(L"C:\\missing\\none.dll", 0, nullptr), nullptr);

  // A load that succeeds may still leave an error behind; that is the one handed out.
  const auto leavesAnError = PATCH_IMPORT(
      ThisProgram(), LoadLibraryExW, [](const wchar_t* name, HANDLE file, DWORD flags) {
        HMODULE module = REAL(LoadLibraryExW)(name, file, flags);
        SetLastError(ERROR_SXS_KEY_NOT_FOUND);
        return module;
      });
  const HMODULE loaded = LoadLibraryWithError(L"version.dll", 0, &error);
  ASSERT_NE(loaded, nullptr);
  // A nonzero error does not mean that the load failed; the returned handle decides that.
  EXPECT_EQ(error, DWORD{ERROR_SXS_KEY_NOT_FOUND});
  // The caller owns the returned reference and has to free it.
  FreeLibrary(loaded);
}

}  // namespace
}  // namespace orvelline
