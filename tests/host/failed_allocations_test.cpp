// Each allocation that the module makes for a right-click, a command or a page, failed in turn.
// The module reaches the heap through its runtime's malloc, calloc and _aligned_malloc, and
// reserves wiping buffers with VirtualAlloc; all four are patched in its import table.
#include <windows.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "resources/ids.h"
#include "tests/host/host_run.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsSubsetOf;
using testing::StartsWith;

class FailedAllocations : public HostRun {
 protected:
  // Loads the module afresh and runs `action` with the `failing`-th allocation of the module
  // failed. True when the action made that many allocations. A fresh module for each run means
  // that what the module keeps for the process is also made under the failure.
  template <class Action>
  bool RunFailing(int failing, Action action) {
    module = std::make_unique<LoadedModule>(BuiltFile(L"..\\OVShExt.dll"));
    int made = 0;
    armed = true;
    const auto fails = [&] { return armed && ++made == failing; };
    {
      const HMODULE dll = Module().Handle();
      const auto m = PATCH_IMPORT(
          dll, malloc, [&](size_t size) { return fails() ? nullptr : REAL(malloc)(size); });
      const auto c = PATCH_IMPORT(dll, calloc, [&](size_t count, size_t size) {
        return fails() ? nullptr : REAL(calloc)(count, size);
      });
      const auto a = PATCH_IMPORT(dll, _aligned_malloc, [&](size_t size, size_t alignment) {
        return fails() ? nullptr : REAL(_aligned_malloc)(size, alignment);
      });
      const auto v =
          PATCH_IMPORT(dll, VirtualAlloc, [&](void* at, SIZE_T size, DWORD type, DWORD access) {
            if ((type & MEM_COMMIT) && fails())
              return FailWith<void*>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
            return REAL(VirtualAlloc)(at, size, type, access);
          });
      action();
    }
    return made >= failing;
  }

  // Runs `action` under each failure in turn, then once without, and holds the process to where
  // it stood before. The number of allocations that failed.
  template <class Action>
  int EachFailing(Action action) {
    RunFailing(0, action);
    module.reset();
    // Wine keeps the icons of the first message box for the rest of the process.
    {
      const MessageBoxes boxes;
      MessageBoxW(nullptr, L"", L"", MB_ICONERROR);
    }
    const ResourceUse before = Measure();
    int failing = 1;
    for (; RunFailing(failing, action); ++failing) {
      if (testing::Test::HasFatalFailure()) break;
    }
    module.reset();
    ExpectSameUse(before, Measure());
    return failing - 1;
  }

  // Runs `step` with every allocation granted, in the midst of a failing run.
  template <class Step>
  auto Unfailed(Step step) {
    armed = false;
    auto result = step();
    armed = true;
    return result;
  }

 private:
  bool armed = true;
};

TEST_F(FailedAllocations, GiveARightClickAnErrorOrASmallerMenu) {
  Install();
  // The host's Delete item is greyed beside the wiping item, and given back with the menu.
  maker.SetDword({}, L"Flags", 1);
  const std::wstring file = scratch.File(L"report.doc");
  const std::wstring folder = scratch.Folder(L"docs");
  const std::vector<std::wstring> ours = {L"-", L"&Delete with wiping", L"&Add to report.plq",
                                          L"&Encrypt by Public Key and Send", L"-"};
  const std::vector<std::wstring> host = {L"&Open", L"&Delete"};
  std::vector<std::wstring> full = ours;
  full.insert(full.begin(), host[0]);
  full.push_back(host[1]);
  int errors = 0;
  int smaller = 0;
  const int failures = EachFailing([&] {
    const BuiltMenu built = MenuOrError({file, folder}, host, 1);
    const std::vector<std::wstring> texts = built.Texts();
    const std::vector<MenuEntry> entries = MenuEntries(built.menu.Get());
    const bool hostDeleteGreyed = !entries.empty() && entries.back().grayed;
    if (FAILED(built.result)) {
      ++errors;
      // The host's menu as it was: a failed answer counts no ids, so no item may keep one.
      EXPECT_EQ(texts, host);
      EXPECT_FALSE(hostDeleteGreyed);
      if (built.object) EXPECT_EQ(built.Invoke(0), -1);
    } else if (texts != full) {
      ++smaller;
      // Items may be missing, never changed; and each id lies within the count reported.
      EXPECT_THAT(texts, IsSubsetOf(full));
      for (const MenuEntry& entry : entries) {
        if (!entry.separator && entry.id >= kFirstId) EXPECT_LT(entry.id - kFirstId, built.Used());
      }
    }
    EXPECT_EQ(hostDeleteGreyed, std::ranges::count(texts, ours[1]) == 1);
    // What the module keeps for the process was not spoilt by the failure.
    EXPECT_EQ(Unfailed([&] { return Menu({file, folder}).Texts(); }), ours);
  });
  EXPECT_GT(failures, 0);
  EXPECT_GT(errors + smaller, 0);
}

TEST_F(FailedAllocations, GiveACommandAnErrorOrTheSameCommand) {
  Install();
  const std::wstring a = scratch.File(L"a.txt");
  const std::wstring b = scratch.File(L"b c.txt");
  size_t started = 0;
  int refused = 0;
  const int failures = EachFailing([&] {
    const BuiltMenu built = Unfailed([&] { return Menu({a, b}); });
    ASSERT_EQ(built.Used(), 3u);
    const UINT wipe = built.Offset(L"&Delete with wiping");
    HRESULT result = E_FAIL;
    {
      const MessageBoxes boxes;
      result = built.Invoke(wipe);
    }
    if (result != S_OK) {
      ++refused;
      return;
    }
    const ProgramRun run = wiper->WaitForRuns(++started).back();
    EXPECT_THAT(run.arguments, ElementsAre(L"Delete", StartsWith(L"@*")));
    ASSERT_EQ(run.lists.size(), 1u);
    EXPECT_THAT(ListLines(run.lists[0]), ElementsAre(a, b));
  });
  EXPECT_GT(failures, 0);
  EXPECT_GT(refused, 0);
  Sleep(500);
  EXPECT_EQ(wiper->Runs().size(), started);
}

TEST_F(FailedAllocations, GiveAPageOrNoneButNeverAWrongOne) {
  Install();
  std::string header(512, '\0');
  header.replace(3, 8, "VARNE94 ");
  header.replace(43, 11, "OV_KeyGenID");
  const std::wstring container = scratch.File(L"box.qoc", header);
  int pages = 0;
  const int failures = EachFailing([&] {
    const MessageBoxes boxes;
    const std::wstring path = Sheet(container, IDC_PATH);
    if (!path.empty()) {
      ++pages;
      EXPECT_EQ(path, container);
    }
  });
  EXPECT_GT(failures, 0);
  EXPECT_GT(pages, 0);
}

TEST_F(FailedAllocations, GiveAnArchivePageItsRowsOrFewerButNeverAWrongOneAndLeaveNoFile) {
  Install();
  using Rows = std::vector<std::pair<std::wstring, std::wstring>>;
  const Rows full = {{L"Files", L"3"}, {L"Size", L"12 KB"}};
  const std::wstring archive = scratch.File(L"a.plq");
  wchar_t temp[MAX_PATH] = {};
  const DWORD tempLength = GetTempPathW(MAX_PATH, temp);
  const std::wstring tempFolder(temp, tempLength > 0 ? tempLength - 1 : 0);
  // The archive program's answer files, which each page deletes whatever fails.
  const auto answers = [&] {
    std::vector<std::wstring> names;
    for (const std::wstring& name : NamesIn(tempFolder)) {
      if (name.starts_with(L"shai")) names.push_back(name);
    }
    return names;
  };
  const std::vector<std::wstring> answersBefore = answers();
  int complete = 0;
  int fewer = 0;
  for (const std::string& reply :
       {"\xFF\xFE" + Utf16Bytes(L"Files\r\n3\r\nSize\r\n12 KB\r\n"), std::string("Files\0"
                                                                                 "3\0"
                                                                                 "Size\0"
                                                                                 "12 KB\0",
                                                                                 19)}) {
    archiver->SetReply(reply);
    archiver->SetExitCode(1);
    const int failures = EachFailing([&] {
      Rows rows;
      if (!LookAtSheet(archive, [&](PageSheet& sheet) { rows = sheet.Rows(IDC_PROPERTIES); }))
        return;
      // Rows and values may be missing, never changed.
      ASSERT_LE(rows.size(), full.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, full[i].first);
        if (!rows[i].second.empty()) EXPECT_EQ(rows[i].second, full[i].second);
      }
      ++(rows == full ? complete : fewer);
    });
    EXPECT_GT(failures, 0);
  }
  EXPECT_GT(complete, 0);
  EXPECT_GT(fewer, 0);
  EXPECT_EQ(answers(), answersBefore);
}

}  // namespace
}  // namespace orvelline
