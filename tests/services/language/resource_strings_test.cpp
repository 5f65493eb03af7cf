/*
 * Checks how strings from the resource table reach their callers: loaded into growable, fixed and
 * allocated buffers, passed through the language when one is bound, and used as texts and captions
 * of message boxes. Tests on the translator's fixture choose a language with InitWith; the plain
 * ones run with no translator. Boxes go through a patched MessageBoxW import that notes style and
 * owner before the real box opens, while MessageBoxes collects the text and caption that were
 * shown.
 */
#include "services/language/resource_strings.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "services/language/string_translation.h"
#include "tests/services/language/test_resources.h"
#include "tests/services/language/translator_fixture.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"

namespace orvelline {
namespace {

using testing::ElementsAre;

constexpr UINT kMissingId = 19;
constexpr UINT kRightToLeft = MB_RIGHT | MB_RTLREADING;

// View() gives the text with its stored length, so the zeros inside a list survive the copy;
// building from a plain pointer would stop at the first one.
std::wstring Loaded(UINT id, Translate translate = Translate::kYes) {
  cWCS text;
  LoadResStringFrom(text, ThisProgram(), id, translate, CheckPlaceholders::kYes);
  return std::wstring(text.View());
}

// A window with a title, for owners and captions.
struct TitledWindow {
  // A parent makes this a child window, which the system destroys along with its parent, so a
  // child is declared after its parent and goes first.
  explicit TitledWindow(const wchar_t* title, HWND parent = nullptr)
      : window(CreateWindowExW(0, L"STATIC", title, parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, 50, 50,
                               parent, nullptr, nullptr, nullptr)) {}
  ~TitledWindow() { DestroyWindow(window); }
  HWND window;
};

TEST(ResourceStrings, WithoutATranslatorAreTheModulesOwn) {
  EXPECT_EQ(Loaded(IDS_HELLO), L"Hello");
  // A list keeps its zeros and gets a second one at its end.
  EXPECT_EQ(Loaded(IDS_LIST), std::wstring(L"Line one\0Line two\0", 18));
  EXPECT_EQ(Loaded(kMissingId), L"<NULL>");
  // A capacity of 0 gives 0, whatever the buffer behind it could hold.
  wchar_t out[4] = {};
  EXPECT_EQ(
      LoadResString(ThisProgram(), IDS_HELLO, out, 0, Translate::kYes, CheckPlaceholders::kYes), 0);
}

TEST_F(TranslatorTest, ResourceStringsPassThroughTheLanguage) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  EXPECT_EQ(Loaded(IDS_HELLO), L"Bonjour");
  EXPECT_EQ(Loaded(IDS_HELLO, Translate::kNo), L"Hello");
  EXPECT_EQ(Loaded(IDS_UNTRANSLATED), L"Only in English");
  // The key of a list ends in two zeros, and the translation keeps the list form.
  EXPECT_EQ(Loaded(IDS_LIST), std::wstring(L"Ligne un\0Ligne deux\0", 20));

  // The caller owns the returned array, which unique_ptr frees with delete[].
  const std::unique_ptr<wchar_t[]> copy(LoadStringAlloc(ThisProgram(), IDS_CANCEL));
  EXPECT_STREQ(copy.get(), L"Annuler");
  // A missing string comes back as an allocated empty text, unlike the "<NULL>" that
  // LoadResStringFrom gives.
  const std::unique_ptr<wchar_t[]> missing(LoadStringAlloc(ThisProgram(), kMissingId));
  EXPECT_STREQ(missing.get(), L"");

  cWCS formatted;
  // The French text is "%2 sur %1", so the second argument, 7, comes first.
  EXPECT_STREQ(FormatResString(formatted, ThisProgram(), IDS_OF, L"3", L"7"), L"7 sur 3");
}

TEST_F(TranslatorTest, ATranslationThatFailsGivesTheModulesText) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  // "Bonjour" does not fit, and the DLL answers -1.
  wchar_t out[6] = {};
  // Six places hold "Hello" and its zero exactly, while "Bonjour" needs eight. The result counts
  // characters without the zero, hence 5.
  EXPECT_EQ(
      LoadResString(ThisProgram(), IDS_HELLO, out, 6, Translate::kYes, CheckPlaceholders::kYes), 5);
  EXPECT_STREQ(out, L"Hello");
}

// The char key of a translator without a language would come back as its first string only,
// widened byte for byte from the ANSI code page, which may lack some of its characters.
TEST_F(TranslatorTest, WithoutALanguageTheModulesOwnTextsStand) {
  EXPECT_FALSE(InitWith(L"Orvelline.txt", ""));
  // The failed start still leaves the translator registered, so the loads below meet a translator
  // without a language and not the case of no translator at all.
  ASSERT_EQ(g_translator.load(), &translator);
  EXPECT_EQ(Loaded(IDS_HELLO), L"Hello");
  wchar_t out[16] = {};
  EXPECT_EQ(
      LoadResString(ThisProgram(), IDS_HELLO, out, 16, Translate::kYes, CheckPlaceholders::kYes),
      5);
  EXPECT_EQ(Loaded(IDS_NATIVE), L"Café Жук");
  // The length is given because the literal holds zeros: 8 + 1 + 8 + 1 makes 18.
  EXPECT_EQ(Loaded(IDS_LIST), std::wstring(L"Line one\0Line two\0", 18));
  char narrow[32] = "";
  // The char form counts 17, without the list's last zero. The second string starts at offset 9,
  // past the eight characters of "Line one" and their zero.
  EXPECT_EQ(LoadResStringA(ThisProgram(), IDS_LIST, narrow, 32), 17);
  EXPECT_STREQ(narrow + 9, "Line two");
  wchar_t converted[8] = {};
  // The five UTF-8 bytes become four characters, and this count includes the zero, unlike the one
  // from LoadResString.
  EXPECT_EQ(TranslateMbsToWcs(converted, 8, "Caf\xC3\xA9"), 5);
  EXPECT_STREQ(converted, L"Café");
}

TEST_F(TranslatorTest, CharStringsTranslateOrReportWhatIsMissing) {
  char out[64] = "";
  LoadResStringA(nullptr, IDS_HELLO, out, 64);
  EXPECT_STREQ(out, "Error: Invalid resource instance 0x0000");
  // The report takes the string's place in the caller's buffer, with the id in hexadecimal: 19
  // shows as 0x0013.
  LoadResStringA(ThisProgram(), kMissingId, out, 64);
  EXPECT_STREQ(out, "Error: Resource string 0x0013 is not found");
  EXPECT_EQ(LoadResStringA(ThisProgram(), IDS_HELLO, out, 64), 5);
  EXPECT_STREQ(out, "Hello");

  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  LoadResStringA(ThisProgram(), IDS_OPEN, out, 64);
  EXPECT_STREQ(out, "Ouvrir");
}

TEST(ResStringErrorText, NamesTheFailure) {
  wchar_t buffer[64];
  // With no buffer the answer is a fixed text. The ones below carry the id, padded to four digits,
  // and are built in the caller's buffer.
  EXPECT_STREQ(ResStringErrorText(kResStringNoMemory, nullptr, 0, 1), L"Error: Memory allocating");
  EXPECT_STREQ(ResStringErrorText(kResStringMissing, nullptr, 0, 1), L"Error: Invalid parameters");
  EXPECT_STREQ(ResStringErrorText(kResStringNoModule, buffer, 64, 0x2A),
               L"Error: Invalid resource instance 0x002A");
  // A code without a text of its own is shown as a number beside the id.
  EXPECT_STREQ(ResStringErrorText(7, buffer, 64, 0x2A), L"Error: 7\tValue: 0x002A");
}

// What each box was asked for; the boxes are shown for real.
struct BoxRequests {
  std::vector<UINT> styles;
  std::vector<HWND> owners;
};

// The patch sees style and owner as they are finally passed to the system, after any change made
// on the way. The requests must outlive the returned patch, which writes to them by reference.
auto WatchBoxes(BoxRequests& requests) {
  return PATCH_IMPORT(
      ThisProgram(), MessageBoxW,
      [&requests](HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
        requests.styles.push_back(style);
        requests.owners.push_back(owner);
        return REAL(MessageBoxW)(owner, text, caption, style);
      });
}

TEST_F(TranslatorTest, BoxesReadRightToLeftInARightToLeftLanguage) {
  MessageBoxes boxes;
  BoxRequests box;
  const auto watch = WatchBoxes(box);
  ShowMessageBox(nullptr, L"left", L"caption", MB_OK);
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"arabic.txt")));
  ShowMessageBox(nullptr, L"right", L"caption", MB_ICONWARNING);
  // A string that cannot be loaded turns the box into an error report: the MB_OK asked for becomes
  // MB_ICONERROR, and the right-to-left flags are added as for the box before.
  MsgBoxRes(ThisProgram(), nullptr, kMissingId, MB_OK, nullptr);
  EXPECT_THAT(box.styles,
              ElementsAre(MB_OK, MB_ICONWARNING | kRightToLeft, MB_ICONERROR | kRightToLeft));
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[2].caption, L"DlgMessageBox");
  EXPECT_EQ(boxes.Shown()[2].text, L"Error: Resource string 0x0013 is not found");
}

TEST(MessageBoxes, AGoneOwnerIsReplacedByTheDesktop) {
  MessageBoxes boxes;
  BoxRequests box;
  const auto watch = WatchBoxes(box);
  // The temporary is destroyed at the end of this statement, so gone is the handle of a window
  // that no longer exists.
  HWND gone = TitledWindow(L"Gone").window;
  ShowMessageBox(gone, L"text", L"caption", MB_OK);
  ShowMessageBox(nullptr, L"text", L"caption", MB_OK);
  // Only the dead handle is replaced; a null owner stays null.
  EXPECT_THAT(box.owners, ElementsAre(GetDesktopWindow(), nullptr));
}

TEST(MessageBoxes, TakeTheirCaptionFromTheOwner) {
  MessageBoxes boxes;
  const TitledWindow owner(L"Owner title");
  // A given caption wins; without one the owner's title is used, and with neither the fixed
  // "Attention!".
  MsgBox(owner.window, L"one", MB_OK, nullptr);
  MsgBox(nullptr, L"two", MB_OK, nullptr);
  MsgBoxRes(ThisProgram(), owner.window, IDS_HELLO, MB_OK, L"Given");
  MsgBoxResA(ThisProgram(), nullptr, IDS_OPEN, MB_OK, "Char caption");
  MsgBoxA(owner.window, "four", MB_OK, nullptr);
  ASSERT_EQ(boxes.Shown().size(), 5u);
  EXPECT_EQ(boxes.Shown()[0].caption, L"Owner title");
  EXPECT_EQ(boxes.Shown()[1].caption, L"Attention!");
  EXPECT_EQ(boxes.Shown()[2].text, L"Hello");
  EXPECT_EQ(boxes.Shown()[2].caption, L"Given");
  EXPECT_EQ(boxes.Shown()[3].caption, L"Char caption");
  EXPECT_EQ(boxes.Shown()[4].caption, L"Owner title");
}

TEST(AppContextFromResources, TakesTheCaptionFromAStringOrTheOwner) {
  AppContext context;
  const TitledWindow owner(L"Owner title");
  InitAppContext(context, ThisProgram(), nullptr, 0);
  EXPECT_EQ(context.module, ThisProgram());
  EXPECT_EQ(context.ownerWindow, nullptr);
  EXPECT_STREQ(context.Caption(), L"");
  // The same context is filled again, so the call has to replace what the last one left. A null
  // module falls back to the program, and caption id 0 to the owner's title.
  InitAppContext(context, nullptr, owner.window, 0);
  EXPECT_EQ(context.module, ThisProgram());
  EXPECT_STREQ(context.Caption(), L"Owner title");
  // A string id wins over the owner's title.
  InitAppContext(context, nullptr, owner.window, IDS_OPEN);
  EXPECT_STREQ(context.Caption(), L"Open");
}

TEST(AppContextFromResources, SetsTheCaptionFromTheParentsTitle) {
  const TitledWindow dialog(L"Dialog title");
  const TitledWindow control(L"", dialog.window);
  EXPECT_STREQ(SetCaptionFromWindow(control.window), L"Dialog title");
  const TitledWindow untitled(L"");
  // A window with neither title nor parent gives null and leaves the earlier caption in
  // g_appContext.
  EXPECT_EQ(SetCaptionFromWindow(untitled.window), nullptr);
  EXPECT_STREQ(g_appContext.Caption(), L"Dialog title");
}

}  // namespace
}  // namespace orvelline
