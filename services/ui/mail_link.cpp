#include "services/ui/mail_link.h"

#include <shellapi.h>

#include <cwchar>

#include "core/text/code_page.h"
#include "core/text/narrow_string.h"
#include "core/text/url_coding.h"

namespace orvelline {
namespace {

constexpr wchar_t kMailToPrefix[] = L"mailto:";
constexpr int kMailToPrefixLength = 7;

// A proper anchor opens with this, quote included.
constexpr wchar_t kAnchorOpening[] = L"<a href=\"";
constexpr int kAnchorOpeningLength = 9;
constexpr wchar_t kOpeningTagEnd[] = L"\">";
constexpr wchar_t kAnchorEnd[] = L"</a>";
constexpr int kAnchorEndLength = 4;

// The address goes into the link as it is, except for the two characters that would start or
// separate its fields.
void AppendAddress(cWCS& text, const wchar_t* address) {
  for (const wchar_t* c = address; *c; ++c) {
    if (*c == L'?') {
      text.Append(L"%3F");
    } else if (*c == L'&') {
      text.Append(L"%26");
    } else {
      text.Append(*c);
    }
  }
}

int CountUpTo(const wchar_t* text, const wchar_t* end) {
  return end ? static_cast<int>(end - text) : static_cast<int>(wcslen(text));
}

}  // namespace

const wchar_t* DefaultLinkTarget() {
  return L"mailto:" ORVELLINE_SUPPORT_MAIL;
}

const wchar_t* BuildMailTo(cWCS& text, const wchar_t* address, const wchar_t* subject,
                           const wchar_t* body, const wchar_t* attachment) {
  if (!address) address = L"";
  if (_wcsnicmp(address, kMailToPrefix, kMailToPrefixLength) == 0) {
    address += kMailToPrefixLength;
  }
  cWCS link(kMailToPrefix);
  AppendAddress(link, address);
  link.Append(L"?subject=");
  UrlEncode(link, subject ? subject : L"");
  link.Append(L"&body=");
  UrlEncode(link, body ? body : L"");
  if (attachment && *attachment) {
    link.Append(L"&attach=\"");
    link.Append(attachment);
    link.Append(L'"');
  }
  if (link.Length() > kMaxMailToLength) link.SetLength(kMaxMailToLength);
  text.Swap(link);
  return text.Text();
}

intptr_t OpenMailTo(HWND owner, const wchar_t* address, const wchar_t* subject, const wchar_t* body,
                    const wchar_t* attachment) {
  if (attachment) return -1;
  cWCS link;
  BuildMailTo(link, address, subject, body);
  return reinterpret_cast<intptr_t>(
      ShellExecuteW(owner, L"open", link.Text(), nullptr, nullptr, SW_SHOW));
}

bool EscapeMailText(cWCS& text, const char* source, int count) {
  cMbs escaped;
  for (int i = 0; source && i < count; ++i) {
    switch (source[i]) {
      case ' ':
        escaped.Append("%20");
        break;
      case '+':
        escaped.Append("%2B");
        break;
      case '-':
        escaped.Append("%2D");
        break;
      case '/':
        escaped.Append("%2F");
        break;
      case '=':
        escaped.Append("%3D");
        break;
      case '\r':
      case '\n':
        break;
      default:
        escaped.Append(source + i, 1);
    }
  }
  cWCS wide;
  wide.AssignMultiByte(escaped.Text(), kWholeText, GetTextCodePage());
  text.Append(wide.Text(), wide.Length());
  return true;
}

const wchar_t* ParseLinkText(cWCS& target, cWCS& label, const wchar_t* linkText, bool plainLabel) {
  const wchar_t* anchor = linkText ? wcsstr(linkText, L"<a") : nullptr;
  if (anchor && anchor[2] == L'>') {
    const wchar_t* content = anchor + 3;
    target.Unquote(content, CountUpTo(content, wcsstr(content, kAnchorEnd)));
    return target.Text();
  }
  const wchar_t* href = nullptr;
  const wchar_t* tagEnd = nullptr;
  if (anchor && wcsncmp(anchor, kAnchorOpening, kAnchorOpeningLength) == 0) {
    href = anchor + kAnchorOpeningLength;
    tagEnd = wcsstr(href, kOpeningTagEnd);
  }
  if (!tagEnd) {
    target.Assign(DefaultLinkTarget());
    return target.Text();
  }

  cWCS newLabel(linkText, static_cast<int>(anchor - linkText));
  const wchar_t* shown = tagEnd + 2;
  if (plainLabel) {
    const wchar_t* end = wcsstr(shown, kAnchorEnd);
    newLabel.Append(shown, CountUpTo(shown, end));
    if (end) newLabel.Append(end + kAnchorEndLength);
  } else {
    newLabel.Append(L"<a");
    newLabel.Append(tagEnd + 1);
  }
  label.Swap(newLabel);
  target.Unquote(href, static_cast<int>(tagEnd - href));
  return target.Text();
}

}  // namespace orvelline
