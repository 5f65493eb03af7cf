#include "services/process/shell_starters.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/services/process_extra/recorded_programs.h"
#include "tests/support/message_boxes.h"

namespace orvelline {
namespace {

using Arguments = std::vector<std::wstring>;

class ShellStarters : public testing::Test {
 protected:
  RecordedPrograms windows;
  ScratchFolder files;
  const std::wstring document = files.File(L"a folder\\notes.txt", "text");
  decltype(WindowsFolderAt({})) folder = WindowsFolderAt(windows.Folder());
};

TEST_F(ShellStarters, ExplorerGetsThePathAsOneArgument) {
  windows.Add(L"explorer.exe");
  ASSERT_TRUE(ExplorerSelect(document.c_str()));
  ASSERT_TRUE(ShowInExplorer(document.c_str()));
  const Arguments expected{L"explorer.exe", L"/select,", document};
  EXPECT_EQ(windows.StartsAfter(2), (std::vector<Arguments>{expected, expected}));
}

TEST_F(ShellStarters, ALongPathIsNeverCut) {
  windows.Add(L"explorer.exe");
  const std::wstring path = files.Path(std::wstring(5000, L'x') + L".txt");
  ASSERT_TRUE(ExplorerSelect(path.c_str()));
  EXPECT_EQ(windows.StartsAfter(1), (std::vector<Arguments>{{L"explorer.exe", L"/select,", path}}));

  // One beyond what a program can be given is refused, also where Wine would start it.
  EXPECT_FALSE(ExplorerSelect(files.Path(std::wstring(40000, L'x')).c_str()));
  Sleep(200);
  EXPECT_EQ(windows.Starts().size(), 1u);
}

TEST_F(ShellStarters, NothingStartedIsFalse) {
  EXPECT_FALSE(ExplorerSelect(document.c_str()));
  EXPECT_FALSE(ShowInExplorer(document.c_str()));
  windows.Add(L"explorer.exe");
  EXPECT_FALSE(ShowInExplorer(files.Path(L"missing.txt").c_str()));
  Sleep(200);
  EXPECT_TRUE(windows.Starts().empty());

  const MessageBoxes boxes;
  EXPECT_FALSE(OpenInNotepad(document.c_str(), false));
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ShellStarters, NotepadOpensTheFileAndCanBeWaitedFor) {
  windows.Add(L"notepad.exe");
  SetEnvironmentVariableW(L"RECORDER_SLEEP", L"300");
  ASSERT_TRUE(OpenInNotepad(document.c_str(), true));
  EXPECT_EQ(windows.Starts(), (std::vector<Arguments>{{L"notepad.exe", document}}));
}

TEST_F(ShellStarters, NotepadFindsABareNameBesideTheModule) {
  windows.Add(L"notepad.exe");
  const std::wstring name = L"beside-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  const std::wstring beside = BuiltFile(name);
  PutFile(beside, "text");
  SetCurrentDirectoryW(files.Path().c_str());
  const bool opened = OpenInNotepad(name.c_str(), true);
  DeleteFileW(beside.c_str());
  ASSERT_TRUE(opened);
  const auto starts = windows.Starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(_wcsicmp(starts[0][1].c_str(), beside.c_str()), 0)
      << testing::PrintToString(starts[0][1]) << testing::PrintToString(beside);
}

TEST_F(ShellStarters, NotepadShowsAFileThatIsNowhere) {
  windows.Add(L"notepad.exe");
  const MessageBoxes boxes;
  EXPECT_FALSE(OpenInNotepad(L"nowhere.txt", false));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, L"File does not exist!\nPath:\n  nowhere.txt");
  EXPECT_TRUE(windows.Starts().empty());
}

}  // namespace
}  // namespace orvelline
