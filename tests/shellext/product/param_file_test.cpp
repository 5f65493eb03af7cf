#include "shellext/product/param_file.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "services/files/long_path.h"
#include "shellext/product/product_link.h"
#include "tests/shellext/exchange_files.h"
#include "tests/shellext/installed_family.h"
#include "tests/support/heap_watch.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

class AutoMountExchange : public MainProgramInstalled {
 protected:
  const std::wstring temp = scratch.Folder(L"temp") + L'\\';
  const decltype(UseTempFolder(nullptr, {})) useTemp = UseTempFolder(ThisProgram(), temp);
};

TEST_F(AutoMountExchange, AsksForTheContainerAndReadsTheStateAndTheDrive) {
  const std::wstring container = scratch.File(L"box.qoc");
  struct Case {
    std::vector<std::string> answer;
    bool withDrive;
    bool on;
    std::wstring drive;  // what the drive out holds afterwards
  };
  const std::string bigDrive(522, 'x');
  // The answer is deleted as soon as it is read, so the end of the exchange has nothing left to
  // delete, and must not leave a deletion at the next restart for a name that another file may
  // take by then.
  std::vector<std::wstring> scheduled;
  const auto later = PATCH_IMPORT(ThisProgram(), MoveFileExW,
                                  [&](const wchar_t* name, const wchar_t* target, DWORD flags) {
                                    scheduled.emplace_back(name);
                                    return REAL(MoveFileExW)(name, target, flags);
                                  });
  for (const Case& c : {
           Case{{"1", ParamText(L"K:\\")}, true, true, L"K:\\"},
           Case{{" +1", ParamText(L"K:")}, true, true, L"K:"},
           Case{{"0", ParamText(L"F:")}, true, false, L"F:"},
           Case{{"1"}, false, true, L"untouched"},
           Case{{"12", ParamText(L"K:")}, true, false, L"K:"},
           Case{{"1", ""}, true, false, L"untouched"},
           Case{{"1", bigDrive}, true, false, L"untouched"},
           Case{{"", ParamText(L"K:")}, true, false, L"untouched"},
           Case{{"on", ParamText(L"K:")}, true, false, L"untouched"},
           Case{{}, true, false, L"untouched"},
       }) {
    const size_t runsBefore = mainProgram->Runs().size();
    mainProgram->SetReply(ParamRecordBytes(c.answer));
    wchar_t drive[MAX_PATH] = L"untouched";
    EXPECT_EQ(g_productLink.GetAutoMount(container.c_str(), c.withDrive ? drive : nullptr), c.on)
        << c.answer.size() << " " << (c.answer.empty() ? "" : c.answer[0]);
    EXPECT_EQ(drive, c.drive);

    const std::vector<ProgramRun> runs = mainProgram->Runs();
    ASSERT_EQ(runs.size(), runsBefore + 1);
    const ProgramRun& run = runs.back();
    ASSERT_EQ(run.arguments.size(), 2u);
    EXPECT_EQ(run.arguments[0], L"FileParams");
    EXPECT_THAT(run.arguments[1], StartsWith(temp + L"shpr"));
    EXPECT_EQ(run.request, ParamRecordBytes({ParamText(L"GetAutoMount"), ParamText(container)}));
    EXPECT_FALSE(IsOnDisk(run.arguments[1]));
  }
  EXPECT_THAT(NamesIn(temp), IsEmpty());
  EXPECT_THAT(scheduled, IsEmpty());
}

TEST_F(AutoMountExchange, AProgramThatCannotStartAnswersFalseAndLeavesNoFile) {
  RemoveTree(mainProgram->Path());
  wchar_t drive[MAX_PATH] = L"untouched";
  EXPECT_FALSE(g_productLink.GetAutoMount(L"C:\\box.qoc", drive));
  EXPECT_STREQ(drive, L"untouched");
  EXPECT_THAT(NamesIn(temp), IsEmpty());
}

TEST_F(AutoMountExchange, SetsTheSettingWithoutWaiting) {
  for (const auto& [on, word] : {std::pair{true, L"ON"}, {false, L"OFF"}}) {
    const size_t before = mainProgram->Runs().size();
    EXPECT_TRUE(g_productLink.SetAutoMount(L"C:\\my box.qoc", L"K:", on));
    EXPECT_THAT(mainProgram->WaitForRuns(before + 1).back().arguments,
                ElementsAre(L"SetAutoMount", L"C:\\my box.qoc", L"K:", word));
  }
  mainProgram->Remove();
  const MessageBoxes boxes;
  EXPECT_FALSE(g_productLink.SetAutoMount(L"C:\\box.qoc", L"K:", true));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_THAT(boxes.Shown()[0].text, StartsWith(L"Error 2 in starting process"));
}

class ParamFile : public testing::Test {
 protected:
  ScratchFolder scratch;
};

TEST_F(ParamFile, WritesItsRecordsAtItsEndUnlessTheFileIsTemporary) {
  const std::wstring path = scratch.Path(L"params.bin");
  {
    cParamFile params;
    StrCopyW(params.path, path.c_str(), MAX_PATH, Terminator::kForce);
    params.AppendText(L"GetAutoMount");
    params.Append("", 0);
    params.Append("\x01\x02", 2);
  }
  EXPECT_EQ(FileBytes(path), ParamRecordBytes({ParamText(L"GetAutoMount"), "", "\x01\x02"}));

  cParamFile temporary;
  ASSERT_TRUE(temporary.UseTempFile(L"shpr"));
  const std::wstring made = temporary.path;
  temporary.AppendText(L"x");
  temporary.Destroy();
  EXPECT_FALSE(IsOnDisk(made));
  temporary.Destroy();
}

TEST_F(ParamFile, KeepsTenRecords) {
  std::vector<std::string> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(std::string(i, static_cast<char>('a' + i)));
  cParamFile params;
  for (const std::string& record : twelve) params.Append(record.data(), record.size());
  EXPECT_EQ(params.count, 10u);

  const std::wstring path = scratch.File(L"answer.bin", ParamRecordBytes(twelve));
  StrCopyW(params.path, path.c_str(), MAX_PATH, Terminator::kForce);
  params.isTemp = true;
  ASSERT_TRUE(params.ReadAndWipe());
  ASSERT_EQ(params.count, 10u);
  for (uint32_t i = 0; i < 10; ++i) {
    const auto record = params.Record(i);
    EXPECT_EQ(std::string(record.begin(), record.end()), twelve[i]);
  }
  EXPECT_FALSE(IsOnDisk(path));
}

TEST_F(ParamFile, EndsReadingAtALengthThatTheFileDoesNotHoldAndAllocatesNoMore) {
  const std::string good = ParamRecordBytes({"1", "K:"});
  for (const int32_t length : {-1, -0x7FFFFFFF, 3, 0x7FFFFFF0}) {
    std::string bytes = good;
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes += "ab";
    const std::wstring path = scratch.File(L"answer.bin", bytes);
    size_t largest = 0;
    const auto watch = PATCH_IMPORT(ThisProgram(), malloc, [&](size_t size) {
      largest = std::max(largest, size);
      return REAL(malloc)(size);
    });
    cParamFile params;
    StrCopyW(params.path, path.c_str(), MAX_PATH, Terminator::kForce);
    params.isTemp = true;
    ASSERT_TRUE(params.ReadAndWipe()) << length;
    EXPECT_EQ(params.count, 2u) << length;
    EXPECT_LE(largest, bytes.size()) << length;
  }
}

TEST_F(ParamFile, OverwritesTheAnswerWithAlignedUnbufferedBlocksBeforeItGoes) {
  const std::wstring path =
      scratch.File(L"answer.bin", ParamRecordBytes({"1", std::string(4992, 's')}));
  bool unbuffered = false;
  std::vector<std::pair<uintptr_t, DWORD>> writes;
  std::vector<std::wstring> deleted;
  std::vector<std::wstring> scheduled;
  const auto open = PATCH_IMPORT(
      ThisProgram(), CreateFileW,
      [&](const wchar_t* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
          DWORD disposition, DWORD flags, HANDLE templateFile) {
        if (flags & FILE_FLAG_NO_BUFFERING) unbuffered = true;
        return REAL(CreateFileW)(name, access, share, security, disposition, flags, templateFile);
      });
  const auto write = PATCH_IMPORT(
      ThisProgram(), WriteFile,
      [&](HANDLE file, const void* data, DWORD size, DWORD* written, OVERLAPPED* overlapped) {
        if (unbuffered) writes.emplace_back(reinterpret_cast<uintptr_t>(data), size);
        return REAL(WriteFile)(file, data, size, written, overlapped);
      });
  // The file stays to be looked at.
  const auto keep = PATCH_IMPORT(ThisProgram(), DeleteFileW, [&](const wchar_t* name) {
    deleted.emplace_back(name);
    return FailWith(ERROR_ACCESS_DENIED, FALSE);
  });
  const auto later = PATCH_IMPORT(ThisProgram(), MoveFileExW,
                                  [&](const wchar_t* name, const wchar_t* target, DWORD flags) {
                                    if (!target && flags == MOVEFILE_DELAY_UNTIL_REBOOT)
                                      scheduled.emplace_back(name);
                                    return TRUE;
                                  });
  {
    cParamFile params;
    StrCopyW(params.path, path.c_str(), MAX_PATH, Terminator::kForce);
    params.isTemp = true;
    ASSERT_TRUE(params.ReadAndWipe());
    EXPECT_EQ(params.count, 2u);
    const std::string bytes = FileBytes(path);
    EXPECT_EQ(bytes.size(), 2 * kParamWipeBlock);
    EXPECT_TRUE(AllZero(bytes.data(), bytes.size()));
    ASSERT_EQ(writes.size(), 2u);
    for (const auto& [address, size] : writes) {
      EXPECT_EQ(address % kParamWipeBlock, 0u);
      EXPECT_EQ(size, kParamWipeBlock);
    }
  }
  EXPECT_THAT(deleted, ElementsAre(path, path));
  EXPECT_THAT(scheduled, ElementsAre(path));
}

TEST_F(ParamFile, WipesTheFileThatItReadEvenWhenItsNameIsTakenOnceItIsClosed) {
  const std::string answer = ParamRecordBytes({"1", ParamText(L"K:")});
  const std::wstring path = scratch.File(L"answer.bin", answer);
  const std::wstring moved = scratch.Path(L"moved.bin");
  std::set<HANDLE> answers;
  bool away = false;
  const auto open =
      PATCH_IMPORT(ThisProgram(), CreateFileW, [&](const wchar_t* name, auto... rest) {
        const HANDLE file = REAL(CreateFileW)(name, rest...);
        if (file != INVALID_HANDLE_VALUE && name == path) answers.insert(file);
        return file;
      });
  // As soon as the module lets go of the answer, another program moves it elsewhere.
  const auto close = PATCH_IMPORT(ThisProgram(), CloseHandle, [&](HANDLE handle) {
    const BOOL closed = REAL(CloseHandle)(handle);
    if (answers.erase(handle) && !away) away = MoveFileW(path.c_str(), moved.c_str());
    return closed;
  });
  cParamFile params;
  StrCopyW(params.path, path.c_str(), MAX_PATH, Terminator::kForce);
  params.isTemp = true;
  ASSERT_TRUE(params.ReadAndWipe());
  EXPECT_EQ(params.count, 2u);
  ASSERT_TRUE(away);
  const std::string left = FileBytes(moved);
  EXPECT_GE(left.size(), answer.size());
  EXPECT_TRUE(AllZero(left.data(), left.size()));
}

TEST_F(ParamFile, LeavesTheAnswersNameAloneOnceItIsDeleted) {
  // Another exchange may make the free name its own at once.
  for (const bool temporary : {true, false}) {
    const std::wstring path = scratch.File(L"answer.bin", ParamRecordBytes({"1", "K:"}));
    {
      cParamFile params;
      StrCopyW(params.path, path.c_str(), MAX_PATH, Terminator::kForce);
      params.isTemp = temporary;
      ASSERT_TRUE(params.ReadAndWipe());
      EXPECT_EQ(params.count, 2u);
      EXPECT_FALSE(IsOnDisk(path));
      PutFile(path, "another exchange's");
    }
    EXPECT_EQ(FileBytes(path), "another exchange's") << temporary;
  }
}

TEST_F(ParamFile, LeavesAFileThatCannotBeReadForTheEndToDelete) {
  const std::string answer = ParamRecordBytes({"1", ParamText(L"K:")});
  const std::wstring path = scratch.File(L"answer.bin", answer);
  {
    cParamFile params;
    params.AppendText(L"kept");
    StrCopyW(params.path, path.c_str(), MAX_PATH, Terminator::kForce);
    params.isTemp = true;
    {
      // The main program still has the answer open for writing.
      const HandleHolder writer(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(writer);
      EXPECT_FALSE(params.ReadAndWipe());
      EXPECT_EQ(params.count, 0u);
    }
    EXPECT_EQ(FileBytes(path), answer);
  }
  EXPECT_FALSE(IsOnDisk(path));
}

}  // namespace
}  // namespace orvelline
