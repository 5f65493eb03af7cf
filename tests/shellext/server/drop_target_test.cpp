/*
 * Drives the shell extension's drop target as a host would: a target's path is loaded through
 * IPersistFile, then files are dragged over or dropped through IDropTarget. Drops on a container
 * go to the main program and drops on an archive to the archiver, and the tests read back the
 * arguments and list files those programs received. Throughout, the effect is both input and
 * output: it brings in what the source allows and takes back what was done, which decides whether
 * a source may delete its files.
 */
#include <windows.h>

#include <shlobj.h>

#include <string>
#include <utility>

#include <gmock/gmock.h>

#include "tests/shellext/installed_family.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// The references held on `object`: a medium lent by the test's data objects holds one.
ULONG References(IUnknown* object) {
  object->AddRef();
  // Release returns the count after its own decrement, which is the number held before the call.
  return object->Release();
}

class DropTarget : public InstalledFamily {
 protected:
  // Drops the files onto `target` as the shell does, offering `effect`.
  HRESULT DropOnto(const std::wstring& target, IDataObject* files, DWORD* effect) {
    const auto object = Module().Create<IPersistFile>();
    EXPECT_EQ(object->Load(target.c_str(), STGM_READ), S_OK);
    // The same object must be asked for the drop interface, since it is the one that knows the
    // loaded target.
    const auto drop = As<IDropTarget>(object.Get());
    return drop->Drop(files, MK_LBUTTON, POINTL{}, effect);
  }
};

TEST_F(DropTarget, AddsFilesToAContainerThroughTheMainProgramAndElseToTheArchive) {
  Install({.wiper = {}});
  // The upper-case extension shows that a container is recognised whatever the case of its name.
  const std::wstring container = scratch.File(L"safe.QOC");
  const std::wstring archive = scratch.File(L"box.plq");
  const std::wstring a = scratch.File(L"a.txt");
  const std::wstring b = scratch.File(L"b c.txt");

  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(DropOnto(container, FileDropObject({a}).Get(), &effect), S_OK);
  // Move was offered too, but only copy is reported, so the source does not delete the originals.
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_THAT(mainProgram->WaitForRuns(1)[0].arguments, ElementsAre(L"Add", container, a));

  effect = DROPEFFECT_COPY;
  EXPECT_EQ(DropOnto(container, FileDropObject({a, b}).Get(), &effect), S_OK);
  const ProgramRun several = mainProgram->WaitForRuns(2)[1];
  // A single file goes to the main program by name, several through a list file whose argument
  // starts with "@*". The archiver below gets a list even for one file.
  EXPECT_THAT(several.arguments, ElementsAre(L"Add", container, StartsWith(L"@*")));
  EXPECT_THAT(ListLines(several.lists.at(0)), ElementsAre(a, b));

  EXPECT_EQ(DropOnto(archive, FileDropObject({b}).Get(), &effect), S_OK);
  const ProgramRun added = archiver->WaitForRuns(1)[0];
  EXPECT_THAT(added.arguments, ElementsAre(L"Add", archive, StartsWith(L"@*")));
  EXPECT_THAT(ListLines(added.lists.at(0)), ElementsAre(b));
}

// A host drops nothing onto a target that answers no effect while the files are dragged, so a
// source that allows no copy is answered with an effect that it does allow.
TEST_F(DropTarget, OffersACopyWhereTheSourceAllowsOneAndElseWhatItAllows) {
  Install();
  const auto object = Module().Create<IDropTarget>();
  const auto files = FileDropObject({scratch.File(L"a.txt")});
  struct Case {
    DWORD offered;
    DWORD answered;
  };
  // Copy wins wherever it is offered, and move comes before link: move and link together give
  // move.
  for (const Case& c :
       {Case{DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY},
        Case{DROPEFFECT_MOVE, DROPEFFECT_MOVE}, Case{DROPEFFECT_LINK, DROPEFFECT_LINK},
        Case{DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_MOVE},
        Case{DROPEFFECT_NONE, DROPEFFECT_NONE}}) {
    DWORD effect = c.offered;
    EXPECT_EQ(object->DragEnter(files.Get(), MK_LBUTTON, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, c.answered) << c.offered;
    // DragEnter has overwritten the offer, so it is set again. DragOver receives no data object
    // and has to answer from the offer alone.
    effect = c.offered;
    EXPECT_EQ(object->DragOver(MK_LBUTTON, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, c.answered) << c.offered;
  }
  EXPECT_EQ(object->DragLeave(), S_OK);
}

TEST_F(DropTarget, StartsNothingAndAnswersNoEffectWhenItCannotAdd) {
  Install();
  const std::wstring a = scratch.File(L"a.txt");
  MessageBoxes boxes;
  DWORD effect = DROPEFFECT_COPY;
  // The source's own error is passed on, and no box is shown for it: the two boxes checked below
  // belong to the later drops.
  EXPECT_EQ(DropOnto(scratch.File(L"box.plq"), EmptyDataObject().Get(), &effect), DV_E_FORMATETC);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  // A target name that does not fit is not cut to another file's.
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(
      DropOnto(scratch.Path(std::wstring(300, L'x') + L".plq"), FileDropObject({a}).Get(), &effect),
      S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  // A name that cannot go into the list.
  effect = DROPEFFECT_COPY;
  // The list holds one name per line, so a name with a line break would be read as two.
  EXPECT_EQ(DropOnto(scratch.File(L"box.plq"), FileDropObject({a, L"C:\\b\nc"}).Get(), &effect),
            S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_THAT(boxes.Texts(), ElementsAre(StartsWith(L"Error 206 in starting process"),
                                         StartsWith(L"Error 123 in starting process")));
  EXPECT_THAT(archiver->Runs(), IsEmpty());
}

TEST_F(DropTarget, AddsTheFilesOfASourceThatAllowsNoCopyAndLetsItKeepThem) {
  Install();
  const std::wstring archive = scratch.File(L"box.plq");
  const std::wstring a = scratch.File(L"a.txt");
  size_t runs = 0;
  for (const DWORD offered :
       {DWORD{DROPEFFECT_MOVE}, DWORD{DROPEFFECT_LINK}, DWORD{DROPEFFECT_MOVE | DROPEFFECT_LINK}}) {
    DWORD effect = offered;
    EXPECT_EQ(DropOnto(archive, FileDropObject({a}).Get(), &effect), S_OK);
    // The files are added, but the source hears of no effect. Answering move would tell it to
    // remove files that were only copied.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << offered;
    // Runs add up over the loop, so each round waits for one more and looks at the latest.
    const ProgramRun added = archiver->WaitForRuns(++runs).back();
    EXPECT_THAT(added.arguments, ElementsAre(L"Add", archive, StartsWith(L"@*"))) << offered;
    EXPECT_THAT(ListLines(added.lists.at(0)), ElementsAre(a)) << offered;
  }
}

TEST_F(DropTarget, ReleasesTheListWhateverSuccessTheSourceAnswers) {
  Install();
  const std::wstring archive = scratch.File(L"box.plq");
  const std::wstring a = scratch.File(L"a.txt");
  int starts = 0;
  // Counts every start that the module asks for and still carries it out, so a drop that does go
  // through behaves as usual.
  const auto count = PATCH_IMPORT(Module().Handle(), CreateProcessW, [&](auto... arguments) {
    ++starts;
    return REAL(CreateProcessW)(arguments...);
  });
  // S_FALSE and DATA_S_SAMEFORMATETC are successes as well, so the source may have handed over a
  // medium, which must be released even though the drop is not carried out.
  for (const HRESULT answer : {S_OK, S_FALSE, DATA_S_SAMEFORMATETC}) {
    const auto source = BlockDropObject(MakeDropBlock({a}), BlockOwner::kObject, answer);
    const ULONG held = References(source.Get());
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(DropOnto(archive, source.Get(), &effect), answer);
    EXPECT_EQ(effect, static_cast<DWORD>(answer == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE));
    // The medium holds a reference to the source, so an equal count before and after proves its
    // release.
    EXPECT_EQ(References(source.Get()), held) << answer;
  }
  // Only the plain answer is carried out.
  EXPECT_EQ(starts, 1);
}

// Neither program is asked to add nothing: a list without names, or one that never ends inside
// its block, starts no process and shows no box.
TEST_F(DropTarget, StartsNothingForAListThatNamesNoFile) {
  Install();
  const std::wstring a = scratch.File(L"a.txt");
  const std::wstring container = scratch.File(L"safe.qoc");
  const std::wstring archive = scratch.File(L"box.plq");
  int starts = 0;
  const auto count = PATCH_IMPORT(Module().Handle(), CreateProcessW, [&](auto... arguments) {
    ++starts;
    return REAL(CreateProcessW)(arguments...);
  });
  MessageBoxes boxes;
  // Two zero bytes are one UTF-16 terminator. A name ends with one, and a further one ends the
  // list.
  const std::string end(2, '\0');
  // In the second list the terminator right after the header already ends it, so the real name
  // behind it must not be picked up. The third has a name but no terminator before the block ends.
  const std::pair<const char*, std::string> lists[] = {
      {"no names", DropHeader(sizeof(DROPFILES)) + end},
      {"an empty name first", DropHeader(sizeof(DROPFILES)) + end + Utf16Bytes(a) + end + end},
      {"no end inside the block", DropHeader(sizeof(DROPFILES)) + Utf16Bytes(a)},
  };
  for (const auto& [what, bytes] : lists) {
    for (const std::wstring& target : {container, archive}) {
      DWORD effect = DROPEFFECT_COPY;
      EXPECT_EQ(DropOnto(target, BlockDropObject(RawDropBlock(bytes)).Get(), &effect), S_OK);
      EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << what;
    }
  }
  EXPECT_EQ(starts, 0);
  EXPECT_THAT(boxes.Texts(), IsEmpty());

  // The same patch sees a drop that does start.
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(DropOnto(archive, FileDropObject({a}).Get(), &effect), S_OK);
  // Without this drop, a count of 0 above could also mean that the patch never took hold.
  EXPECT_EQ(starts, 1);
  EXPECT_THAT(archiver->WaitForRuns(1)[0].arguments,
              ElementsAre(L"Add", archive, StartsWith(L"@*")));
}

TEST_F(DropTarget, KeepsNothingButTheTargetsName) {
  const LoadedModule& module = Module();
  const auto object = module.Create<IPersistFile>();
  // S_FALSE is the answer for an object with no unsaved changes.
  EXPECT_EQ(object->IsDirty(), S_FALSE);
  CLSID classId = CLSID_NULL;
  EXPECT_EQ(object->GetClassID(&classId), E_FAIL);
  LPOLESTR name = reinterpret_cast<LPOLESTR>(1);
  EXPECT_EQ(object->GetCurFile(&name), E_FAIL);
  // The marker value must survive, which shows that the refusal does not touch the caller's
  // pointer.
  EXPECT_EQ(name, reinterpret_cast<LPOLESTR>(1));
  EXPECT_EQ(object->Save(L"C:\\x", TRUE), E_FAIL);
  EXPECT_EQ(object->SaveCompleted(L"C:\\x"), E_FAIL);
}

}  // namespace
}  // namespace orvelline
