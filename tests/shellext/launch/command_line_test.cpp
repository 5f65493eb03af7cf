#include "shellext/launch/command_line.h"

#include <windows.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "services/system/version_resource.h"
#include "tests/support/family.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using testing::ElementsAreArray;

constexpr int kLineChars = 780;

// Starts a command line and waits for the program to end; its exit code.
DWORD RunToEnd(wchar_t* line, const wchar_t* folder = nullptr) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  Require(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                         &process),
          "starting " + ToUtf8(line));
  const HandleHolder thread(process.hThread);
  const HandleHolder program(process.hProcess);
  DWORD exitCode = STILL_ACTIVE;
  WaitForSingleObject(program.Get(), 20000);
  GetExitCodeProcess(program.Get(), &exitCode);
  return exitCode;
}

TEST(FamilyCommandLine, DeliversEveryArgumentWholeToTheStartedProgram) {
  const ScratchFolder scratch;
  const FamilyProgram wiper(L"Tevrin.exe", scratch.Path(L"Family Programs\\Tevrin.exe"));
  const std::wstring list =
      scratch.File(L"List Files\\s64_0001.tmp", "\xFF\xFE" + Utf16Bytes(L"C:\\a b\\\r\n"));
  const std::vector<std::wstring> arguments = {
      L"C:\\plain", L"C:\\with blank\\", L"C:\\dir\\",   L"say \"hi\"",         L"tab\there",
      L"",          L"ends in quote\"",  L"C:\\two\\\\", L"\\\\server\\share\\"};

  wchar_t buffer[kLineChars];
  cCommandLine line(buffer, kLineChars, wiper.Path().c_str());
  line.Arg(kDeleteCommand);
  for (const std::wstring& argument : arguments) line.Arg(argument.c_str());
  line.ListFile(list.c_str());
  ASSERT_TRUE(line.IsComplete());

  EXPECT_EQ(RunToEnd(buffer), 0u);

  const ProgramRun run = wiper.WaitForRuns(1).at(0);
  std::vector<std::wstring> expected = {kDeleteCommand};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  expected.push_back(L"@*" + list);
  EXPECT_THAT(run.arguments, ElementsAreArray(expected));
  ASSERT_EQ(run.lists.size(), 1u);
  EXPECT_THAT(ListLines(run.lists[0]), testing::ElementsAre(L"C:\\a b\\"));
}

TEST(FamilyCommandLine, GivesOrdinaryPathsExactlyTheLinesThatTheProgramsExpect) {
  struct Case {
    const wchar_t* program;
    std::vector<const wchar_t*> arguments;
    const wchar_t* listFile;
    std::wstring line;
  };
  const std::vector<Case> cases = {
      {L"E:\\W\\Tevrin.exe",
       {kDeleteCommand},
       L"C:\\T\\s64_0001.tmp",
       LR"(E:\W\Tevrin.exe Delete "@*C:\T\s64_0001.tmp")"},
      {L"C:\\Program Files\\O\\Orvelline.exe",
       {kDismountDriveCommand, L"X:\\"},
       nullptr,
       LR"("C:\Program Files\O\Orvelline.exe" DismountDrive X:\)"},
      {L"E:\\O\\Orvelline.exe",
       {kSetAutoMountCommand, L"C:\\My Boxes\\box.qoc", L"X:", kAutoMountOn},
       nullptr,
       LR"(E:\O\Orvelline.exe SetAutoMount "C:\My Boxes\box.qoc" X: ON)"},
      {L"E:\\P\\Pelloquin.exe",
       {kAddCommand, kAnyArchive},
       L"C:\\T\\s64_0002.tmp",
       LR"(E:\P\Pelloquin.exe Add * "@*C:\T\s64_0002.tmp")"},
      {L"E:\\P\\Pelloquin.exe",
       {kAddCommand, L"C:\\a\\report.exe", nullptr},
       L"C:\\T\\l.tmp",
       LR"(E:\P\Pelloquin.exe Add C:\a\report.exe "@*C:\T\l.tmp")"},
  };
  for (const Case& c : cases) {
    wchar_t buffer[kLineChars];
    cCommandLine line(buffer, kLineChars, c.program);
    for (const wchar_t* argument : c.arguments) line.Arg(argument);
    if (c.listFile) line.ListFile(c.listFile);
    EXPECT_TRUE(line.IsComplete());
    EXPECT_EQ(line.Text(), c.line);
  }
}

TEST(FamilyCommandLine, RefusesAnEmptyProgramAndALineThatDoesNotFitItsBuffer) {
  wchar_t buffer[32];
  for (const wchar_t* program : {static_cast<const wchar_t*>(nullptr), L""}) {
    cCommandLine line(buffer, 32, program);
    line.Arg(kDeleteCommand);
    EXPECT_EQ(line.Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(line.Text(), L"");
  }

  // "C:\T.exe Delete" and its terminator take 16 characters.
  cCommandLine exact(buffer, 16, L"C:\\T.exe");
  EXPECT_TRUE(exact.Arg(kDeleteCommand).IsComplete());
  cCommandLine over(buffer, 15, L"C:\\T.exe");
  EXPECT_EQ(over.Arg(kDeleteCommand).Arg(L"x").Error(),
            static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_STREQ(over.Text(), L"C:\\T.exe");

  wchar_t small[12] = L"C:\\T.exe";
  EXPECT_FALSE(AppendListFileArg(small, 12, L"C:"));
  EXPECT_FALSE(AppendArg(small, 12, L"a b"));
  EXPECT_STREQ(small, L"C:\\T.exe");
  EXPECT_TRUE(AppendArg(small, 12, L"ab"));
  EXPECT_TRUE(AppendQuotedArg(small, 12, nullptr));
  EXPECT_STREQ(small, L"C:\\T.exe ab");
}

// The menu's version thresholds and bitmaps rest on these records of the stand-ins.
TEST(FamilyStandIns, CarryTheVersionTheirBuildNamesAndThreeIcons) {
  const ScratchFolder scratch;
  for (const auto& [built, version] : {std::pair{L"Orvelline.exe", L"8.00"},
                                       {L"Tevrin.exe", L"3.04"},
                                       {L"Tevrin-3.03.exe", L"3.03"},
                                       {L"Tevrin-1.90.exe", L"1.90"},
                                       {L"TevrinTM.exe", L"3.04"},
                                       {L"Pelloquin.exe", L"2.00"},
                                       {L"Pelloquin-1.90.exe", L"1.90"}}) {
    const FamilyProgram program(built, scratch.Path(built));
    wchar_t text[200] = L"";
    UINT size = 200;
    EXPECT_TRUE(GetFileVersionString(program.Path().c_str(), text, size, L"FileVersion"));
    EXPECT_STREQ(text, version);
    EXPECT_EQ(ExtractIconExW(program.Path().c_str(), -1, nullptr, nullptr, 0), 3u);
  }
}

TEST(FamilyStandIns, AnswerThroughTheFileNamedLastAndTheirExitCode) {
  const ScratchFolder scratch;
  const FamilyProgram main(L"Orvelline.exe", scratch.Path(L"O\\Orvelline.exe"));
  main.SetReply("answer");
  main.SetExitCode(7);
  const std::wstring parameters = scratch.File(L"params.tmp", "question");
  wchar_t buffer[kLineChars];
  ASSERT_TRUE(cCommandLine(buffer, kLineChars, main.Path().c_str())
                  .Arg(kFileParamsCommand)
                  .Arg(parameters.c_str())
                  .IsComplete());
  EXPECT_EQ(RunToEnd(buffer, scratch.Path().c_str()), 7u);
  EXPECT_EQ(FileBytes(parameters), "answer");
  const ProgramRun run = main.WaitForRuns(1).at(0);
  EXPECT_EQ(run.commandLine, buffer);
  EXPECT_EQ(run.folder, scratch.Path());
}

}  // namespace
}  // namespace orvelline
