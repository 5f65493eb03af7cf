#include "services/ui/mail_link.h"

#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "core/text/code_page.h"
#include "core/text/hex.h"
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

// What a mailto link carries as it is: letters, digits, the other unreserved characters, '@' and
// ':' of addresses and drive paths, and ',' between addresses. Everything else is percent-coded
// from its UTF-8 bytes, which the mailto rules (RFC 6068) allow for any character. That keeps a
// blank or a double quote from ending the mail program's quoting on its command line, and '?',
// '&', '#' and '%' from starting fields, fragments or escapes of their own.
bool IsCarriedAsItIs(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
         (c != 0 && wcschr(L"-._~@:,", c));
}

enum class BadText : bool { kReplace, kRefuse };

// Appends the text in the link's coding. A surrogate without its partner has no UTF-8 form: it
// becomes the replacement character U+FFFD, or with kRefuse the whole text is refused, so that a
// path never turns into another one. Returns false, with nothing appended, when it is refused.
bool AppendLinkCoded(cWCS& link, std::wstring_view text, BadText bad) {
  constexpr char kReplacement[] = "\xEF\xBF\xBD";
  cWCS coded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsCarriedAsItIs(text[i])) {
      coded.Append(text[i]);
      continue;
    }
    const bool pair =
        IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    char bytes[4];
    const int count = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, &text[i], pair ? 2 : 1,
                                          bytes, sizeof bytes, nullptr, nullptr);
    if (count == 0 && bad == BadText::kRefuse) return false;
    const std::string_view utf8 = count > 0 ? std::string_view(bytes, count) : kReplacement;
    for (const char c : utf8) {
      const auto byte = static_cast<uint8_t>(c);
      const wchar_t escape[] = {L'%', HexDigitW(byte >> 4), HexDigitW(byte)};
      coded.Append(escape, 3);
    }
    if (pair) ++i;
  }
  link.Append(coded.Text(), coded.Length());
  return true;
}

// Appends a subject or a body in the coding of UrlEncode, with '%' coded as well. UrlEncode leaves
// it for texts that bring escapes of their own, but here it is the user's character: "100%" would
// end the field in a broken escape and "%DE" would arrive as a byte.
void AppendFieldCoded(cWCS& link, std::wstring_view text) {
  for (;;) {
    const size_t percent = text.find(L'%');
    UrlEncode(link, std::wstring(text.substr(0, percent)).c_str());
    if (percent == std::wstring_view::npos) return;
    link.Append(L"%25");
    text.remove_prefix(percent + 1);
  }
}

// Whether an escape "%XX" starts at the index, and its byte.
bool EscapeAt(std::wstring_view link, size_t index, uint8_t& byte) {
  if (index + 2 >= link.size() || link[index] != L'%') return false;
  const int high = HexDigitValue(link[index + 1]);
  const int low = HexDigitValue(link[index + 2]);
  if (high < 0 || low < 0) return false;
  byte = static_cast<uint8_t>(high << 4 | low);
  return true;
}

// The longest start of the link, up to `limit` characters, that ends between two characters: not
// inside an escape, and not between the escapes of one character's UTF-8 bytes.
int CutPoint(std::wstring_view link, int limit) {
  size_t kept = 0;
  while (kept < link.size()) {
    size_t end = kept + 1;
    uint8_t lead = 0;
    if (EscapeAt(link, kept, lead)) {
      end = kept + 3;
      // A lead byte takes the continuation bytes behind it, at most three.
      uint8_t follower = 0;
      for (int taken = 0;
           lead >= 0xC0 && taken < 3 && EscapeAt(link, end, follower) && (follower & 0xC0) == 0x80;
           ++taken) {
        end += 3;
      }
    }
    if (end > static_cast<size_t>(limit)) break;
    kept = end;
  }
  return static_cast<int>(kept);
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
  AppendLinkCoded(link, address, BadText::kReplace);
  link.Append(L"?subject=");
  AppendFieldCoded(link, subject ? subject : L"");
  link.Append(L"&body=");
  AppendFieldCoded(link, body ? body : L"");
  if (link.Length() > kMaxMailToLength) link.SetLength(CutPoint(link.View(), kMaxMailToLength));
  // A cut path would name another file, so the attachment goes in whole or not at all.
  if (attachment && *attachment) {
    // The path keeps its quotes, coded as the link's syntax needs them.
    cWCS field(L"&attach=%22");
    if (AppendLinkCoded(field, attachment, BadText::kRefuse) && field.Append(L"%22") &&
        link.Length() + field.Length() <= kMaxMailToLength) {
      link.Append(field.Text(), field.Length());
    }
  }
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
