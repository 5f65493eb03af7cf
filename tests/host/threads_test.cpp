// Several threads of one host using the module at once, with a language loaded.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "resources/ids.h"
#include "tests/host/host_run.h"
#include "tests/support/free_watch.h"
#include "tests/support/input_context.h"
#include "tests/support/message_boxes.h"
#include "tests/support/progress.h"

namespace orvelline {
namespace {

class Threads : public HostRun {
 protected:
  static constexpr int kThreads = 8;

  // The module in a folder beside the translation DLL, with a language file for its own name.
  void LoadLanguage() {
    const std::wstring dll = scratch.Path(L"ext\\OVShExt.dll");
    PutFile(dll, FileBytes(BuiltFile(L"..\\OVShExt.dll")));
    PutFile(scratch.Path(L"ext\\vocaset2.dll"), FileBytes(BuiltFile(L"vocaset2.dll")));
    scratch.File(L"lang\\OVShExt.dll.txt",
                 "\"&Delete with wiping\"=\"&Supprimer en effacant\"\r\n"
                 "\"&Add to %s\"=\"&Ajouter a %s\"\r\n"
                 "\"File read error\"=\"Erreur de lecture\"\r\n");
    users.SetText(L"Orvelline", L"TranslationFolder", scratch.Path(L"lang") + L'\\');
    module = std::make_unique<LoadedModule>(dll);
  }

  // Runs `round(thread, index)` for each round on every thread, all starting together so that
  // the module's first uses and the language's loading race. The rounds that answered false;
  // a block that any of them frees twice fails the test.
  //
  // Each thread first takes its input context into use alone, which is all that Wine cannot do
  // on several threads at once (see input_context.h); what the module does then runs on all of
  // them together. The X client library's race for resource ids, which the threads' device
  // contexts would otherwise meet, is mended beneath Wine instead (see toolchain/x11_ids.c).
  //
  // Wine 8 can lose a menu that one thread makes while another destroys a window: the menu
  // takes the slot of the window's handle as soon as the server frees it, and the destroying
  // thread then empties that slot in the process's own table, after which every call on the
  // menu fails. Each thread's menu is therefore made here, before any page exists, and
  // RightClick empties it for every round.
  int WrongRounds(int rounds, const std::function<bool(int, int)>& round) {
    for (MenuHolder& menu : menus) menu.Reset(CreatePopupMenu());
    const FreeWatch watch;
    std::atomic<int> wrong = 0;
    std::atomic<int> ready = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        TakeInputContextAlone();
        ++ready;
        while (ready < kThreads) std::this_thread::yield();
        for (int i = 0; i < rounds; ++i) {
          if (!round(t, i)) ++wrong;
          StillGoing();
        }
      });
    }
    // A thread that never ends keeps the process alive until the test's time limit ends it.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(watch.Refused(), 0u) << "the stacks of each block's two frees are above";
    return wrong;
  }

  // A right-click on thread `t`'s file into that thread's menu: the menu's texts.
  std::vector<std::wstring> RightClick(int t, const std::wstring& file) {
    const HMENU menu = menus[t].Get();
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
    const auto object = Module().Create<IContextMenu>();
    As<IShellExtInit>(object.Get())->Initialize(nullptr, FileDropObject({file}).Get(), nullptr);
    object->QueryContextMenu(menu, 0, kFirstId, 0x7FFF, CMF_NORMAL);
    return MenuTexts(menu);
  }

  ScratchKey users{HKEY_CURRENT_USER, L"SOFTWARE\\Quarne"};
  MenuHolder menus[kThreads];
};

TEST_F(Threads, EightBuildMenusAtOnceInTheLoadedLanguage) {
  Install();
  LoadLanguage();
  std::vector<std::wstring> files;
  for (int t = 0; t < kThreads; ++t) {
    files.push_back(scratch.File(L"file" + std::to_wstring(t) + L".txt"));
  }
  EXPECT_EQ(WrongRounds(200,
                        [&](int t, int) {
                          return RightClick(t, files[t]) ==
                                 std::vector<std::wstring>{
                                     L"-", L"&Supprimer en effacant",
                                     L"&Ajouter a file" + std::to_wstring(t) + L".plq",
                                     L"&Encrypt by Public Key and Send", L"-"};
                        }),
            0);
  EXPECT_TRUE(Module().CanUnload());
}

TEST_F(Threads, EightBuildMenusAndOpenPagesAtOnceInTheLoadedLanguage) {
  Install();
  LoadLanguage();
  std::vector<std::wstring> files;
  std::vector<std::wstring> containers;
  for (int t = 0; t < kThreads; ++t) {
    files.push_back(scratch.File(L"file" + std::to_wstring(t) + L".txt"));
    containers.push_back(scratch.File(L"box" + std::to_wstring(t) + L".qoc", "short"));
  }
  EXPECT_EQ(WrongRounds(40,
                        [&](int t, int) {
                          const bool menuRight =
                              RightClick(t, files[t]) ==
                              std::vector<std::wstring>{
                                  L"-", L"&Supprimer en effacant",
                                  L"&Ajouter a file" + std::to_wstring(t) + L".plq",
                                  L"&Encrypt by Public Key and Send", L"-"};
                          const MessageBoxes boxes;
                          return menuRight && Sheet(containers[t], IDC_PATH) == containers[t] &&
                                 boxes.Shown().size() == 1 &&
                                 boxes.Shown()[0].caption == L"Erreur de lecture";
                        }),
            0);
}

}  // namespace
}  // namespace orvelline
