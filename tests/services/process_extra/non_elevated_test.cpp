#include "services/process/non_elevated.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/services/process_extra/recorded_programs.h"

namespace orvelline {
namespace {

using Arguments = std::vector<std::wstring>;

// The process's token reports this elevation type: an elevated administrator's (full), which
// goes through the scheduler, or a limited one, which starts directly.
auto ElevationIs(TOKEN_ELEVATION_TYPE type) {
  return PATCH_EXPORT(
      ThisProgram(), GetTokenInformation,
      [type](HANDLE, TOKEN_INFORMATION_CLASS kind, void* out, DWORD size, DWORD* needed) {
        if (kind != TokenElevationType || size < sizeof type) return FALSE;
        *static_cast<TOKEN_ELEVATION_TYPE*>(out) = type;
        *needed = sizeof type;
        return TRUE;
      });
}

TEST(NonElevated, RunsThroughATemporaryTaskOfTheSystemsScheduler) {
  const auto elevation = ElevationIs(TokenElevationTypeFull);
  const RecordedPrograms programs;
  programs.Add(L"schtasks.exe");
  const auto folder = SystemFolderAt(programs.Folder());
  SetEnvironmentVariableW(L"RECORDER_EXIT", L"5");
  const std::wstring program = L"C:\\Program Files\\Tool\\tool.exe";
  DWORD exitCode = 0;
  ASSERT_TRUE(RunNonElevated(program.c_str(), L"-m \"a b\" C:\\dir", nullptr, 10000, &exitCode));
  EXPECT_EQ(exitCode, 5u);

  const std::wstring task = L"\"" + program + L"\" -m \"a b\" C:\\dir";
  const std::vector<Arguments> expected = {
      {L"schtasks.exe", L"/Delete", L"/TN", kDefaultTaskName, L"/F"},
      {L"schtasks.exe", L"/Create", L"/SC", L"MONTHLY", L"/TN", kDefaultTaskName, L"/TR", task,
       L"/F"},
      {L"schtasks.exe", L"/Run", L"/I", L"/TN", kDefaultTaskName},
      {L"schtasks.exe", L"/Delete", L"/TN", kDefaultTaskName, L"/F"},
  };
  EXPECT_EQ(programs.Starts(), expected);
}

// Parameters as a caller writes them, and the arguments that the program is to receive.
struct ArgumentCase {
  const wchar_t* parameters;
  Arguments received;
};
const ArgumentCase kArgumentCases[] = {
    {L"\"C:\\Users\\O'Brien\\a.txt\"", {L"C:\\Users\\O'Brien\\a.txt"}},
    {L"\"tab\there\" \"two\r\nlines\"", {L"tab\there", L"two\r\nlines"}},
    {L"\"say \\\"hi\\\"\" a\\\"b", {L"say \"hi\"", L"a\"b"}},
    {L"\\\\srv\\s x\\y", {L"\\\\srv\\s", L"x\\y"}},
    {L"\"C:\\dir\\\\\" C:\\", {L"C:\\dir\\", L"C:\\"}},
};

// The program (a recorder) and then what it received, for each case at once.
std::pair<std::wstring, Arguments> AllCases(const std::wstring& program) {
  std::wstring parameters;
  Arguments received{program.substr(program.rfind(L'\\') + 1)};
  for (const ArgumentCase& row : kArgumentCases) {
    parameters += (parameters.empty() ? L"" : L" ") + std::wstring(row.parameters);
    received.insert(received.end(), row.received.begin(), row.received.end());
  }
  return {parameters, received};
}

TEST(NonElevated, TheProgramReceivesTheParametersAsGivenThroughTheTask) {
  const auto elevation = ElevationIs(TokenElevationTypeFull);
  const RecordedPrograms programs;
  programs.Add(L"schtasks.exe");
  const std::wstring program = programs.Add(L"O'Brien's tool.exe");
  const auto folder = SystemFolderAt(programs.Folder());
  const auto [parameters, received] = AllCases(program);
  ASSERT_TRUE(RunNonElevated(program.c_str(), parameters.c_str(), nullptr, 10000));
  const auto starts = programs.Starts();
  ASSERT_EQ(starts.size(), 4u);
  ASSERT_EQ(starts[1].size(), 9u);

  // The scheduler would start the task's command line as it is.
  std::wstring task = starts[1][7];
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(nullptr, task.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &started));
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, 10000);
  CloseHandle(started.hProcess);
  const auto withTask = programs.Starts();
  ASSERT_EQ(withTask.size(), 5u);
  EXPECT_EQ(withTask[4], received);
}

TEST(NonElevated, TheProgramReceivesTheParametersAsGivenWhenStartedDirectly) {
  const auto elevation = ElevationIs(TokenElevationTypeLimited);
  const RecordedPrograms programs;
  const std::wstring program = programs.Add(L"O'Brien's tool.exe");
  const auto [parameters, received] = AllCases(program);
  ASSERT_TRUE(RunNonElevated(program.c_str(), parameters.c_str(), nullptr, 0));
  EXPECT_EQ(programs.StartsAfter(1), (std::vector<Arguments>{received}));

  // In the escaped form, a single quote stands for a double one unless a backslash escapes it.
  const std::wstring simple = programs.Add(L"tool.exe");
  ASSERT_TRUE(RunNonElevatedCommand((L"'" + simple + L"' 'a b' it\\'s").c_str(), nullptr, 0));
  const auto starts = programs.StartsAfter(2);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1], (Arguments{L"tool.exe", L"a b", L"it's"}));
}

TEST(NonElevated, AProgramPathIsNeverCut) {
  const auto elevation = ElevationIs(TokenElevationTypeFull);
  const RecordedPrograms programs;
  programs.Add(L"schtasks.exe");
  const auto folder = SystemFolderAt(programs.Folder());
  const std::wstring program = L"C:\\" + std::wstring(5000, L'p') + L".exe";
  ASSERT_TRUE(RunNonElevated(program.c_str(), L"x", nullptr, 10000));
  const auto starts = programs.Starts();
  ASSERT_EQ(starts.size(), 4u);
  ASSERT_EQ(starts[1].size(), 9u);
  EXPECT_EQ(starts[1][7], L"\"" + program + L"\" x");
}

TEST(NonElevated, ANameOrCommandLineCannotAddArgumentsToTheTask) {
  const auto elevation = ElevationIs(TokenElevationTypeFull);
  const RecordedPrograms programs;
  programs.Add(L"schtasks.exe");
  const auto folder = SystemFolderAt(programs.Folder());
  const wchar_t name[] = L"x\" /RU SYSTEM /TN \"y";
  const wchar_t commandLine[] = L"tool.exe \" /RU SYSTEM \\";
  ASSERT_TRUE(RunNonElevatedCommand(commandLine, name, 10000));
  const auto starts = programs.Starts();
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[1], (Arguments{L"schtasks.exe", L"/Create", L"/SC", L"MONTHLY", L"/TN", name,
                                  L"/TR", L"tool.exe \" /RU SYSTEM \\", L"/F"}));
  EXPECT_EQ(starts[2], (Arguments{L"schtasks.exe", L"/Run", L"/I", L"/TN", name}));
}

TEST(NonElevated, TheSchedulerIsNeverTakenFromTheCurrentFolder) {
  const auto elevation = ElevationIs(TokenElevationTypeFull);
  const RecordedPrograms system;
  const RecordedPrograms current;
  current.Add(L"schtasks.exe");
  SetCurrentDirectoryW(current.Folder().c_str());
  const auto folder = SystemFolderAt(system.Folder());
  DWORD exitCode = 77;
  EXPECT_FALSE(RunNonElevatedCommand(L"tool.exe", nullptr, 2000, &exitCode));
  EXPECT_EQ(exitCode, 77u);
  EXPECT_TRUE(current.Starts().empty());
}

TEST(NonElevated, ARunThatOutlastsTheTimeOutIsFalseAndTheTaskStillGoes) {
  const auto elevation = ElevationIs(TokenElevationTypeFull);
  const RecordedPrograms programs;
  programs.Add(L"schtasks.exe");
  const auto folder = SystemFolderAt(programs.Folder());
  SetEnvironmentVariableW(L"RECORDER_SLEEP", L"300");
  DWORD exitCode = 77;
  EXPECT_FALSE(RunNonElevatedCommand(L"tool.exe", L"T", 0, &exitCode));
  EXPECT_EQ(exitCode, 77u);
  // Started without waiting, the commands may record themselves in any order.
  std::vector<std::wstring> commands;
  for (const Arguments& start : programs.StartsAfter(4)) commands.push_back(start.at(1));
  std::sort(commands.begin(), commands.end());
  EXPECT_EQ(commands, (std::vector<std::wstring>{L"/Create", L"/Delete", L"/Delete", L"/Run"}));
}

TEST(NonElevated, OnVistaTheRunCommandHasNoInteractiveSwitch) {
  const auto elevation = ElevationIs(TokenElevationTypeFull);
  const auto version = PATCH_IMPORT(ThisProgram(), GetVersionExA, [](OSVERSIONINFOA* info) {
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 6002;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
  });
  const RecordedPrograms programs;
  programs.Add(L"schtasks.exe");
  const auto folder = SystemFolderAt(programs.Folder());
  ASSERT_TRUE(RunNonElevatedCommand(L"tool.exe", L"T", 10000));
  const auto starts = programs.Starts();
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[2], (Arguments{L"schtasks.exe", L"/Run", L"/TN", L"T"}));
}

TEST(NonElevated, AFirstCommandThatNeedsASecondWaitDoublesTheLaterOnes) {
  const auto elevation = ElevationIs(TokenElevationTypeFull);
  const RecordedPrograms programs;
  programs.Add(L"schtasks.exe");
  const auto folder = SystemFolderAt(programs.Folder());
  // Each command takes 4 s: longer than one wait of 3 s, shorter than two.
  SetEnvironmentVariableW(L"RECORDER_SLEEP", L"4000");
  DWORD exitCode = 77;
  EXPECT_TRUE(RunNonElevatedCommand(L"tool.exe", L"T", 3000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
}

TEST(NonElevated, ALimitedTokenStartsTheProgramDirectlyWithPlainQuotes) {
  const auto information =
      PATCH_EXPORT(ThisProgram(), GetTokenInformation,
                   [](HANDLE, TOKEN_INFORMATION_CLASS kind, void* out, DWORD size, DWORD* needed) {
                     if (kind != TokenElevationType || size < sizeof(TOKEN_ELEVATION_TYPE))
                       return FALSE;
                     *static_cast<TOKEN_ELEVATION_TYPE*>(out) = TokenElevationTypeLimited;
                     *needed = sizeof(TOKEN_ELEVATION_TYPE);
                     return TRUE;
                   });
  const RecordedPrograms programs;
  const std::wstring program = programs.Add(L"my tool.exe");
  ASSERT_TRUE(RunNonElevated(program.c_str(), L"-m \"a b\"", nullptr, 0));
  EXPECT_EQ(programs.StartsAfter(1), (std::vector<Arguments>{{L"my tool.exe", L"-m", L"a b"}}));
  EXPECT_EQ(programs.Starts()[0].size(), 3u);

  EXPECT_FALSE(RunNonElevated((programs.Folder() + L"\\missing.exe").c_str(), nullptr, nullptr, 0));
}

}  // namespace
}  // namespace orvelline
