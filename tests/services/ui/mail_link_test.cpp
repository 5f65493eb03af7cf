#include "services/ui/mail_link.h"

#include <shellapi.h>

#include <string>

#include <gtest/gtest.h>

#include "core/text/url_coding.h"
#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

std::wstring Built(const wchar_t* address, const wchar_t* subject, const wchar_t* body,
                   const wchar_t* attachment = nullptr) {
  cWCS text(L"old text");
  return BuildMailTo(text, address, subject, body, attachment);
}

TEST(MailLink, BuildsTheLinkFromItsParts) {
  const struct {
    const wchar_t* address;
    const wchar_t* subject;
    const wchar_t* body;
    const wchar_t* attachment;
    const wchar_t* link;
  } cases[] = {
      {L"help@quarne.example", L"Hi", L"a b", nullptr,
       L"mailto:help@quarne.example?subject=Hi&body=a%20b"},
      {L"MAILTO:help@quarne.example", L"", L"", L"", L"mailto:help@quarne.example?subject=&body="},
      {L"mailto:x@y", L"s", L"", LR"(C:\a b.txt)",
       L"mailto:x@y?subject=s&body=&attach=%22C:%5Ca%20b.txt%22"},
      // Neither the subject nor the address may add fields to the link.
      {L"x@y", L"a&body=evil", L"b", nullptr, L"mailto:x@y?subject=a%26body%3Devil&body=b"},
      {L"x@y?cc=z@w&bcc=v@u", L"s", L"b", nullptr,
       L"mailto:x@y%3Fcc%3Dz@w%26bcc%3Dv@u?subject=s&body=b"},
      // Nor may they end the quoting of the mail program's command line, or start a fragment.
      {L"x@y\" /evil \"#%\r\n,J\u00F6rg@z.example", L"s", L"b", nullptr,
       L"mailto:x@y%22%20%2Fevil%20%22%23%25%0D%0A,J%C3%B6rg@z.example?subject=s&body=b"},
      {L"x@y", L"s", L"b", L"C:\\50% #1&2\\\u0416\U0001F600\".txt",
       L"mailto:x@y?subject=s&body=b&attach=%22C:%5C50%25%20%231%262%5C%D0%96%F0%9F%98%80%22.txt%"
       L"22"},
      // A lone surrogate has no UTF-8 form: an address shows the replacement character, and a
      // path, which would name another file, is left out.
      {L"x\xD800@y", L"s", L"b", L"C:\\a\xDC00.txt", L"mailto:x%EF%BF%BD@y?subject=s&body=b"},
      {L"x@y", L"Grüße", L"line\r\n", nullptr,
       L"mailto:x@y?subject=Gr%C3%BC%C3%9Fe&body=line%0D%0A"},
      {L"x@y", L"Sale 100%", L"%DE", nullptr, L"mailto:x@y?subject=Sale%20100%25&body=%25DE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Built(c.address, c.subject, c.body, c.attachment), c.link) << c.address;
  }
}

// The library's own decoder gives back the subject and the body as they were written.
TEST(MailLink, SubjectAndBodyDecodeToWhatWasGiven) {
  for (const wchar_t* text : {L"Sale 100%", L"%DE is no byte", L"50%% off, 2%2F3", L"Grüße 9%"}) {
    const std::wstring link = Built(L"x@y", text, text);
    const size_t subject = link.find(L"?subject=") + 9;
    const size_t body = link.find(L"&body=");
    for (const std::wstring& field :
         {link.substr(subject, body - subject), link.substr(body + 6)}) {
      cWCS decoded;
      EXPECT_TRUE(UrlDecode(decoded, field.c_str())) << field;
      EXPECT_STREQ(decoded.Text(), text) << field;
    }
  }
}

TEST(MailLink, CutsALongLinkBetweenCharacters) {
  const std::wstring letters(2000, L'x');
  const std::wstring blanks(2000, L' ');
  const std::wstring cyrillic(200, L'\u0416');
  const struct {
    const wchar_t* address;
    const std::wstring& body;
    size_t length;
    const wchar_t* ending;
  } cases[] = {
      {L"x@y", letters, 1000, L"xxx"},
      // 1000 would end inside the escape of a blank.
      {L"x@y", blanks, 998, L"%20"},
      // 1000 would part the two escapes of one character's UTF-8 bytes.
      {cyrillic.c_str(), letters, 997, L"%D0%96"},
  };
  for (const auto& c : cases) {
    const std::wstring link = Built(c.address, L"s", c.body.c_str());
    EXPECT_EQ(link.size(), c.length) << c.length;
    EXPECT_TRUE(link.ends_with(c.ending)) << link.substr(link.size() - 10);
  }
}

TEST(MailLink, AnAttachmentGoesInWholeOrNotAtAll) {
  const std::wstring body(950, L'x');
  const wchar_t path[] = LR"(C:\Users\ann\Documents\report.txt)";
  EXPECT_EQ(Built(L"x@y", L"s", body.c_str(), path), L"mailto:x@y?subject=s&body=" + body);
  const std::wstring fits = Built(L"x@y", L"s", body.substr(0, 900).c_str(), path);
  EXPECT_TRUE(fits.ends_with(L"&attach=%22C:%5CUsers%5Cann%5CDocuments%5Creport.txt%22")) << fits;
}

TEST(MailLink, OpensTheLinkWithTheShell) {
  std::wstring opened;
  std::wstring verb;
  int show = 0;
  const auto patch = PATCH_IMPORT(ThisProgram(), ShellExecuteW,
                                  [&](HWND, const wchar_t* how, const wchar_t* file,
                                      const wchar_t* parameters, const wchar_t* folder, int mode) {
                                    verb = how;
                                    opened = file;
                                    show = mode;
                                    EXPECT_EQ(parameters, nullptr);
                                    EXPECT_EQ(folder, nullptr);
                                    return reinterpret_cast<HINSTANCE>(42);
                                  });
  EXPECT_EQ(OpenMailTo(nullptr, L"x@y", L"s", L"b c"), 42);
  EXPECT_EQ(verb, L"open");
  EXPECT_EQ(opened, L"mailto:x@y?subject=s&body=b%20c");
  EXPECT_EQ(show, SW_SHOW);

  opened.clear();
  EXPECT_EQ(OpenMailTo(nullptr, L"x@y", L"s", L"b", L""), -1);
  EXPECT_EQ(OpenMailTo(nullptr, L"x@y", L"s", L"b", LR"(C:\file.txt)"), -1);
  EXPECT_TRUE(opened.empty());
}

TEST(MailLink, EscapesCharTextForALink) {
  const struct {
    const char* source;
    int count;
    const wchar_t* appended;
  } cases[] = {
      {"a b/c\r\nd", 8, L"a%20b%2Fcd"},
      {"+-=", 3, L"%2B%2D%3D"},
      {"abcdef", 3, L"abc"},
      {"abc", 0, L""},
      {"abc", -1, L""},
      {"\xC3\xBC", 2, L"\u00FC"},
  };
  for (const auto& c : cases) {
    cWCS text(L"[");
    EXPECT_TRUE(EscapeMailText(text, c.source, c.count));
    EXPECT_EQ(text.View(), L"[" + std::wstring(c.appended)) << c.source;
  }
}

TEST(MailLink, SplitsALinkTextIntoTargetAndLabel) {
  const wchar_t* const defaultTarget = DefaultLinkTarget();
  const struct {
    const wchar_t* text;
    bool plain;
    std::wstring target;
    const wchar_t* label;  // null: untouched
  } cases[] = {
      {L"See <a href=\"https://quarne.example/\">our site</a> for more.", true,
       L"https://quarne.example/", L"See our site for more."},
      {L"See <a href=\"https://quarne.example/\">our site</a> for more.", false,
       L"https://quarne.example/", L"See <a>our site</a> for more."},
      {L"Go <a href=\"x\">there", true, L"x", L"Go there"},
      {L"Write <a>\"mailto:x@y\"</a> today", false, L"mailto:x@y", nullptr},
      {L"Write <a>mailto:x@y", true, L"mailto:x@y", nullptr},
      {L"Write <a>\"mailto:x@y.example</a> today", false, L"mailto:x@y.example", nullptr},
      {L"No anchor at all", true, defaultTarget, nullptr},
      {L"An <abbr>", false, defaultTarget, nullptr},
      {L"An <a href=\"unclosed", false, defaultTarget, nullptr},
      {L"An <A HREF=\"x\">upper</A>", true, defaultTarget, nullptr},
  };
  for (const auto& c : cases) {
    cWCS target(L"old target");
    cWCS label(L"old label");
    EXPECT_EQ(ParseLinkText(target, label, c.text, c.plain), c.target) << c.text;
    EXPECT_EQ(target.View(), c.target) << c.text;
    EXPECT_EQ(label.View(), c.label ? c.label : L"old label") << c.text;
  }
}

TEST(MailLink, DefaultTargetIsTheSupportAddress) {
  const std::wstring target = DefaultLinkTarget();
  EXPECT_EQ(target.rfind(L"mailto:", 0), 0u);
  EXPECT_NE(target.find(L'@'), std::wstring::npos);
  EXPECT_TRUE(target.ends_with(L".example")) << target;
}

}  // namespace
}  // namespace orvelline
