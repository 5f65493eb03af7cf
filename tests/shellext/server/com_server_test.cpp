/*
 * Checks the COM side of the built DLL: identity and reference counting, class factory, refusals
 * and the answer to whether it may be unloaded. Tests load the module, obtain objects through its
 * class factory, and often end by asking whether the module is free again, which exposes a leaked
 * reference.
 */
#include <windows.h>

#include <shlobj.h>

#include <gmock/gmock.h>

#include "shellext/server/class_id.h"
#include "tests/support/heap_watch.h"
#include "tests/support/loaded_module.h"

namespace orvelline {
namespace {

// Marks an out pointer as not yet written, so a refusal that forgets to clear it is seen.
void* const kStale = reinterpret_cast<void*>(1);

TEST(ComServer, ServesFiveInterfacesWithOneIdentity) {
  const LoadedModule module;
  const auto object = module.Create<IUnknown>();
  ASSERT_TRUE(object);
  for (const IID& id : {IID_IContextMenu, IID_IShellExtInit, IID_IPersistFile,
                        IID_IShellPropSheetExt, IID_IDropTarget}) {
    ComHolder<IUnknown> part;
    ASSERT_EQ(object->QueryInterface(id, reinterpret_cast<void**>(part.Put())), S_OK);
    EXPECT_EQ(As<IUnknown>(part.Get()).Get(), object.Get());
    // `object` and `part` hold one reference each, so one more makes three. Releasing it through
    // the other pointer gives two, which shows that the interfaces share one count.
    EXPECT_EQ(part->AddRef(), 3u);
    EXPECT_EQ(object->Release(), 2u);
  }
  void* result = kStale;
  EXPECT_EQ(object->QueryInterface(IID_IContextMenu2, &result), E_NOINTERFACE);
  EXPECT_EQ(result, nullptr);
}

TEST(ComServer, StaysLoadedExactlyWhileAnObjectLives) {
  {
    const LoadedModule module;
    EXPECT_TRUE(module.CanUnload());
    auto factory = module.Factory();
    EXPECT_FALSE(module.CanUnload());
    // This lock is never undone, yet the module must be free at the end: living objects keep it
    // loaded, a lock does not.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    auto object = module.Create<IContextMenu>();
    factory.Close();
    EXPECT_FALSE(module.CanUnload());
    object.Close();
    EXPECT_TRUE(module.CanUnload());
  }
  // The holder has gone out of scope, so the DLL must have left the process.
  EXPECT_EQ(GetModuleHandleW(L"OVShExt.dll"), nullptr);
}

TEST(ComServer, ARefusedRequestLeavesNothingAlive) {
  const LoadedModule module;
  void* results[] = {kStale, kStale, kStale, kStale};
  EXPECT_EQ(module.GetClassObject(CLSID_ShellLink, IID_IClassFactory, &results[0]),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(module.GetClassObject(kShellExtClassId, IID_IStream, &results[1]), E_NOINTERFACE);
  EXPECT_EQ(module.Factory()->CreateInstance(nullptr, IID_IStream, &results[2]), E_NOINTERFACE);
  // Any outer object asks for aggregation; a second factory serves as one here.
  EXPECT_EQ(module.Factory()->CreateInstance(module.Factory().Get(), IID_IUnknown, &results[3]),
            CLASS_E_NOAGGREGATION);
  EXPECT_THAT(results, testing::Each(nullptr));
  EXPECT_TRUE(module.CanUnload());
}

TEST(ComServer, RefusesNullOutPointers) {
  const LoadedModule module;
  EXPECT_EQ(module.GetClassObject(kShellExtClassId, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(module.Factory()->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(module.Factory()->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(module.Create<IDropTarget>()->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_TRUE(module.CanUnload());
}

TEST(ComServer, ReportsExhaustedMemory) {
  const LoadedModule module;
  auto factory = module.Factory();
  // Comes after the factory is obtained, because creating one needs the memory that is now
  // refused.
  const auto exhausted = ExhaustHeap(module.Handle());
  void* result = kStale;
  EXPECT_EQ(module.GetClassObject(kShellExtClassId, IID_IClassFactory, &result), E_OUTOFMEMORY);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &result), E_OUTOFMEMORY);
  EXPECT_EQ(result, nullptr);
  factory.Close();
  EXPECT_TRUE(module.CanUnload());
}

}  // namespace
}  // namespace orvelline
