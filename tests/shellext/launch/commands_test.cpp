#include <windows.h>

#include <shlobj.h>

#include <string>

#include <gmock/gmock.h>

#include "core/text/bounded_text.h"
#include "shellext/launch/launchers.h"
#include "shellext/server/shell_ext.h"
#include "tests/shellext/installed_family.h"
#include "tests/support/elevation_prompt.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"
#include "tests/support/stand_in_bus.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// Sets "EnableLUA" for one scope and puts back what was there.
class UacSetting {
 public:
  explicit UacSetting(DWORD value) {
    DWORD size = sizeof previous;
    hadValue = RegGetValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", RRF_RT_REG_DWORD, nullptr,
                            &previous, &size) == ERROR_SUCCESS;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", REG_DWORD, &value, sizeof value);
  }
  ~UacSetting() {
    if (hadValue) {
      RegSetKeyValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", REG_DWORD, &previous,
                      sizeof previous);
    } else {
      RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA");
    }
  }
  UacSetting(const UacSetting&) = delete;
  UacSetting& operator=(const UacSetting&) = delete;

 private:
  DWORD previous = 0;
  bool hadValue = false;
};

class Commands : public InstalledFamily {
 protected:
  // The list file named by an "@*" argument.
  static std::wstring ListPath(const std::wstring& argument) {
    EXPECT_THAT(argument, StartsWith(L"@*"));
    return argument.substr(2);
  }
  static std::vector<std::wstring> Lines(const ProgramRun& run) {
    EXPECT_EQ(run.lists.size(), 1u);
    return run.lists.empty() ? std::vector<std::wstring>{} : ListLines(run.lists[0]);
  }
};

TEST_F(Commands, ArchiveCommandsHandTheSelectionOverInAListFile) {
  Install();
  archiverFlags.SetDword({}, L"shellMenuFlags", 7);
  const std::wstring report = scratch.File(L"a b\\report.doc");
  const std::wstring other = scratch.File(L"a b\\other.txt");
  const BuiltMenu built = Menu({report, other});
  // One at a time, so that the runs are recorded in order.
  std::vector<ProgramRun> runs;
  for (const wchar_t* item :
       {L"&Add to report.plq", L"&Add to report.exe", L"&Encrypt by Public Key and Send"}) {
    EXPECT_EQ(built.Invoke(item), S_OK);
    runs = archiver->WaitForRuns(runs.size() + 1);
  }
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_THAT(runs[0].arguments, ElementsAre(L"Add", L"*", StartsWith(L"@*")));
  EXPECT_THAT(runs[1].arguments,
              ElementsAre(L"Add", scratch.Path(L"a b\\report.exe"), StartsWith(L"@*")));
  EXPECT_THAT(runs[2].arguments, ElementsAre(L"Send", StartsWith(L"@*")));
  for (const ProgramRun& run : runs) {
    EXPECT_THAT(Lines(run), ElementsAre(report, other));
    EXPECT_THAT(run.commandLine, StartsWith(L"\"" + archiver->Path() + L"\" "));
  }
  // The list stays, hidden, in the short form of the temporary folder.
  const std::wstring list = ListPath(runs[0].arguments.back());
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  wchar_t shortTemporary[MAX_PATH];
  GetShortPathNameW(temporary, shortTemporary, MAX_PATH);
  EXPECT_THAT(list, StartsWith(std::wstring(shortTemporary) + L"s64_"));
  EXPECT_EQ(list.size(), wcslen(shortTemporary) + 16);
  EXPECT_TRUE(GetFileAttributesW(list.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  DeleteFileW(list.c_str());
}

TEST_F(Commands, ArchiveFileCommandsNameTheArchiveItself) {
  Install({.wiper = {}, .archiver = L"Pelloquin-2.06.exe"});
  const std::wstring archive = scratch.File(L"box.plq");
  const BuiltMenu ofArchive = Menu({archive});
  EXPECT_EQ(ofArchive.Invoke(L"Make &Self Extracted"), S_OK);
  archiver->WaitForRuns(1);
  EXPECT_EQ(ofArchive.Invoke(L"Decrypt &Here"), S_OK);
  archiver->WaitForRuns(2);
  const std::wstring file = scratch.File(L"report.doc");
  const BuiltMenu ofFile = Menu({file});
  EXPECT_THAT(ofFile.Texts(),
              ElementsAre(L"-", L"&Add to report.doc.plq", L"&Encrypt with Pelloquin",
                          L"&Encrypt by Public Key and Send", L"-"));
  EXPECT_EQ(ofFile.Invoke(L"&Encrypt with Pelloquin"), S_OK);
  const std::vector<ProgramRun> runs = archiver->WaitForRuns(3);
  EXPECT_THAT(runs[0].arguments, ElementsAre(L"MakeSelfExtracted", archive));
  EXPECT_THAT(runs[1].arguments, ElementsAre(L"Decrypt", archive));
  EXPECT_THAT(runs[2].arguments, ElementsAre(L"Encrypt", L"*", StartsWith(L"@*")));
  EXPECT_THAT(Lines(runs[2]), ElementsAre(file));
}

TEST_F(Commands, AddAnExecutableArchiveWhereItsItemSaysAndNeverOverASelectedItem) {
  Install({.wiper = {}, .archiver = L"Pelloquin-2.06.exe"});
  archiverFlags.SetDword({}, L"shellMenuFlags", 2);
  const std::wstring report = scratch.File(L"a b\\report.doc");
  const BuiltMenu one = Menu({report});
  EXPECT_THAT(one.Texts(), ElementsAre(L"-", L"&Add to report.doc.exe", L"-"));
  EXPECT_EQ(one.Invoke(L"&Add to report.doc.exe"), S_OK);
  EXPECT_THAT(archiver->WaitForRuns(1).at(0).arguments,
              ElementsAre(L"Add", scratch.Path(L"a b\\report.doc.exe"), StartsWith(L"@*")));

  // Two files name the archive setup.exe, which is the second of them, whatever its case.
  const std::wstring setup = scratch.File(L"a b\\setup.doc");
  scratch.File(L"a b\\setup.exe");
  EXPECT_THAT(Menu({setup, scratch.Path(L"a b\\SETUP.EXE")}).Texts(), ElementsAre(L"-"));
  EXPECT_THAT(Menu({setup, report}).Texts(), ElementsAre(L"-", L"&Add to setup.exe", L"-"));
}

TEST_F(Commands, GiveNoRootOfADriveOrAVolumeToADeleteOrAMove) {
  Install({.archiver = {}});
  const std::wstring file = scratch.File(L"a.txt");
  const std::wstring target = scratch.Folder(L"target");
  // Each form of a root once; a box takes a while to dismiss.
  std::vector<std::wstring> roots = {L"C:\\windows\\..", L"\\\\srv\\data\\", L"\\\\?\\Z:\\"};
  wchar_t volume[MAX_PATH];
  if (GetVolumeNameForVolumeMountPointW(L"C:\\", volume, MAX_PATH)) roots.push_back(volume);
  const auto refused = StartsWith(L"Error 5 in starting process\n");
  for (const std::wstring& root : roots) {
    MessageBoxes boxes;
    EXPECT_EQ(Menu({file, root}).Invoke(L"&Delete with wiping"), -1) << ToUtf8(root);
    EXPECT_THAT(boxes.Texts(), ElementsAre(refused)) << ToUtf8(root);
  }
  // The root of another drive holds no target on C:, so the menu offers its move; the menu leaves
  // the move out for a selected root that holds the target.
  MessageBoxes boxes;
  EXPECT_EQ(Menu(FileDropObject({file, L"Z:\\"}).Get(), target.c_str())
                .Invoke(L"Move with source &wiping"),
            -1);
  EXPECT_THAT(boxes.Texts(), ElementsAre(refused));
  EXPECT_THAT(wiper->Runs(), IsEmpty());
}

TEST_F(Commands, WipingCommandsAlwaysPassAListAndAMoveNamesItsTargetFirst) {
  Install({.archiver = {}});
  const std::wstring file = scratch.File(L"a.txt");
  const std::wstring folder = scratch.Folder(L"docs");
  const std::wstring target = scratch.Folder(L"target dir");
  EXPECT_EQ(Menu({file}).Invoke(L"&Delete with wiping"), S_OK);
  wiper->WaitForRuns(1);
  EXPECT_EQ(Menu({L"C:\\"}).Invoke(L"&Wipe free space with Tevrin"), S_OK);
  wiper->WaitForRuns(2);
  EXPECT_EQ(Menu(FileDropObject({file, folder}).Get(), target.c_str())
                .Invoke(L"Move with source &wiping"),
            S_OK);
  const std::vector<ProgramRun> runs = wiper->WaitForRuns(3);
  EXPECT_THAT(runs[0].arguments, ElementsAre(L"Delete", StartsWith(L"@*")));
  EXPECT_THAT(Lines(runs[0]), ElementsAre(file));
  EXPECT_THAT(runs[1].arguments, ElementsAre(L"FreeSpace", StartsWith(L"@*")));
  EXPECT_THAT(Lines(runs[1]), ElementsAre(L"C:\\"));
  EXPECT_THAT(runs[2].arguments, ElementsAre(L"WipeMove", StartsWith(L"@*")));
  EXPECT_THAT(Lines(runs[2]), ElementsAre(target, file, folder));
}

TEST_F(Commands, MainProgramCommandsPassOneItemItselfAndSeveralInAList) {
  Install({.archiver = {}});
  folderContainers.Create();
  const std::wstring folder = scratch.Folder(L"my docs");
  const std::wstring mountPoint = scratch.Folder(L"mnt");
  StandInBus bus(Module().Handle());
  bus.SetMounts({{mountPoint + L'\\', L"E:\\docs.ovf"}});
  EXPECT_EQ(Menu({folder}).Invoke(L"&Encrypt with Orvelline"), S_OK);
  mainProgram->WaitForRuns(1);
  EXPECT_EQ(Menu({mountPoint}).Invoke(L"&Dismount"), S_OK);
  mainProgram->WaitForRuns(2);
  EXPECT_EQ(Menu({mountPoint, folder}).Invoke(L"D&ecrypt folder"), S_OK);
  const std::vector<ProgramRun> runs = mainProgram->WaitForRuns(3);
  EXPECT_THAT(runs[0].arguments, ElementsAre(L"EncryptFolder", folder));
  EXPECT_THAT(runs[0].lists, IsEmpty());
  EXPECT_THAT(runs[1].arguments, ElementsAre(L"DismountDrive", mountPoint));
  EXPECT_THAT(runs[2].arguments, ElementsAre(L"DecryptFolder", StartsWith(L"@*")));
  EXPECT_THAT(Lines(runs[2]), ElementsAre(mountPoint, folder));
}

TEST_F(Commands, StartNothingAndSayWhyWhenTheyCannotStartWhatWasAsked) {
  const std::wstring file = scratch.File(L"a.txt");
  const std::wstring longName = scratch.Path(std::wstring(300, L'n'));
  struct Case {
    const char* situation;
    Installed programs;
    std::vector<std::wstring> names;
    std::wstring text;
  };
  const std::wstring folder = scratch.Path(L"Quarne Apps\\Orvelline");
  for (const Case& c : {
           Case{
               "an old wiping program",
               {.wiper = L"Tevrin-3.03.exe"},
               {file},
               L"Invalid version file version\nFile - " + folder + L"\\Tevrin.exe\nVersion - 3.03"},
           // A name that would add a line to the list, or be cut to another path.
           Case{"a line break in a name",
                {},
                {file, scratch.Path(L"b\nc.txt")},
                L"Error 123 in starting process"},
           Case{"a name too long for a path",
                {},
                {file, longName},
                L"Error 206 in starting process"},
       }) {
    Install(c.programs);
    MessageBoxes boxes;
    {
      const BuiltMenu built = Menu(c.names);
      EXPECT_EQ(built.Invoke(L"&Delete with wiping"), -1) << c.situation;
    }
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.situation;
    EXPECT_EQ(boxes.Shown()[0].caption, L"Orvelline Shell Extension");
    EXPECT_THAT(boxes.Shown()[0].text, StartsWith(c.text)) << c.situation;
    EXPECT_THAT(wiper->Runs(), IsEmpty()) << c.situation;
    module.reset();
    wiper.reset();
    taskManager.reset();
  }
}

TEST_F(Commands, RefuseAnExecutableArchiveWhoseNameWouldNotFitAPath) {
  Install({.wiper = {}});
  archiverFlags.SetDword({}, L"shellMenuFlags", 2);
  const std::wstring folder = scratch.Path();
  const std::wstring name(MAX_PATH - 2 - folder.size() - 1, L'n');
  const std::wstring file = scratch.File(name);
  ASSERT_EQ(file.size(), static_cast<size_t>(MAX_PATH - 2));
  MessageBoxes boxes;
  const BuiltMenu built = Menu({file});
  ASSERT_EQ(built.Used(), 1u);
  EXPECT_EQ(built.Invoke(0), -1);
  EXPECT_THAT(boxes.Texts(), ElementsAre(StartsWith(L"Error 206 in starting process")));
  EXPECT_THAT(archiver->Runs(), IsEmpty());
}

TEST_F(Commands, ReportAMissingProgramInsteadOfStartingItsCommandWord) {
  Install({.mainProgram = {}, .archiver = {}});
  const std::wstring mountPoint = scratch.Folder(L"mnt");
  StandInBus bus(Module().Handle());
  bus.SetMounts({{mountPoint + L'\\', L"E:\\box.qoc"}});
  const std::wstring file = scratch.File(L"a.txt");
  MessageBoxes boxes;
  const BuiltMenu mounted = Menu({mountPoint});
  EXPECT_EQ(mounted.Invoke(L"&Dismount"), -1);
  const BuiltMenu plain = Menu({file});
  DeleteFileW(wiper->Path().c_str());
  EXPECT_EQ(plain.Invoke(L"&Delete with wiping"), -1);
  EXPECT_THAT(boxes.Texts(), ElementsAre(StartsWith(L"Error 2 in starting process\n"),
                                         L"File '" + wiper->Path() + L"'\nDoes not exists"));
}

TEST_F(Commands, RetryAStartThatNeedsElevationThroughTheElevationPrompt) {
  Install({.archiver = {}});
  const std::wstring file = scratch.File(L"a.txt");
  MessageBoxes boxes;
  struct Case {
    DWORD userAccountControl;
    bool declined;
    HRESULT result;
  };
  for (const Case& c : {Case{1, false, S_OK}, Case{1, true, -1}, Case{0, false, -2}}) {
    // The module reads the setting once for the process, so each case loads it afresh.
    const UacSetting uac(c.userAccountControl);
    std::vector<std::wstring> verbs;
    {
      const HMODULE dll = Module().Handle();
      // Wine's process is always an administrator: the refusals are played through the imports.
      const auto needsElevation =
          PATCH_IMPORT(dll, CreateProcessW,
                       [](const wchar_t*, wchar_t*, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                          BOOL, DWORD, void*, const wchar_t*, STARTUPINFOW*, PROCESS_INFORMATION*) {
                         return FailWith(ERROR_ELEVATION_REQUIRED, FALSE);
                       });
      const auto noAdministrator =
          PATCH_EXPORT(dll, OpenSCManagerW, [](const wchar_t*, const wchar_t*, DWORD) -> SC_HANDLE {
            return FailWith(ERROR_ACCESS_DENIED, static_cast<SC_HANDLE>(nullptr));
          });
      const auto shell = PATCH_IMPORT(dll, ShellExecuteExW, [&](SHELLEXECUTEINFOW* info) {
        verbs.push_back(info->lpVerb ? info->lpVerb : L"");
        return AnswerElevationPrompt(info, c.declined);
      });
      const BuiltMenu built = Menu({file});
      EXPECT_EQ(built.Invoke(L"&Delete with wiping"), c.result);
    }
    module.reset();
    EXPECT_EQ(verbs, c.userAccountControl ? std::vector<std::wstring>{L"runas"}
                                          : std::vector<std::wstring>{});
  }
  const std::vector<ProgramRun> runs = wiper->WaitForRuns(1);
  EXPECT_THAT(runs[0].arguments, ElementsAre(L"Delete", StartsWith(L"@*")));
  EXPECT_THAT(boxes.Texts(), IsEmpty());
}

TEST_F(Commands, RunNothingForAStringVerb) {
  Install();
  const BuiltMenu built = Menu({scratch.File(L"a.txt")});
  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.lpVerb = "delete";
  EXPECT_EQ(built.object->InvokeCommand(&info), -1);
  EXPECT_THAT(wiper->Runs(), IsEmpty());
}

TEST(ArchiverFileCommand, AnswersTheExitCodeAfterAWaitAndNotStartedForAProgramThatIsMissing) {
  const ScratchFolder scratch;
  const FamilyProgram program(L"Pelloquin.exe", scratch.Path(L"Apps\\Pelloquin.exe"));
  program.SetExitCode(5);
  const std::wstring archive = scratch.File(L"a b.plq");
  const ComHolder<CShellExt> extension(new CShellExt);
  extension->AddRef();
  StrCopyW(extension->m_archiverExe, program.Path().c_str(), MAX_PATH, Terminator::kForce);
  EXPECT_EQ(extension->RunArchiverFileCommand(true, L"Decrypt", archive.c_str(), nullptr), 5);
  EXPECT_THAT(program.Runs().at(0).arguments, ElementsAre(L"Decrypt", archive));
  // Missing, it would leave ERROR_FILE_NOT_FOUND where the exit code goes.
  StrCopyW(extension->m_archiverExe, scratch.Path(L"none.exe").c_str(), MAX_PATH,
           Terminator::kForce);
  for (const bool wait : {true, false}) {
    EXPECT_EQ(extension->RunArchiverFileCommand(wait, L"Decrypt", archive.c_str(), nullptr), -1);
  }
}

TEST(RunProgram, WaitsForTheProgramsExitCodeWithEachArgumentWhole) {
  const ScratchFolder scratch;
  const FamilyProgram program(L"Orvelline.exe", scratch.Path(L"Main Program\\Orvelline.exe"));
  program.SetExitCode(7);
  const std::wstring file = scratch.File(L"a b\\c.qoc");
  EXPECT_EQ(RunProgram(true, program.Path().c_str(), L"Property", file.c_str(), L"", L"x\\"), 7);
  EXPECT_THAT(program.Runs().at(0).arguments, ElementsAre(L"Property", file, L"", L"x\\"));
}

TEST(RunProgram, RefusesSilentlyWhatItCannotStartWhole) {
  MessageBoxes boxes;
  const std::wstring tooLong = L"C:\\" + std::wstring(1300, L'p') + L".exe";
  EXPECT_EQ(RunProgram(false, tooLong.c_str(), L"Add"), -1);
  EXPECT_EQ(RunProgram(true, L"", L"Add"), -1);
  EXPECT_EQ(RunProgram(true, nullptr), -1);
  EXPECT_THAT(boxes.Texts(), IsEmpty());
}

}  // namespace
}  // namespace orvelline
