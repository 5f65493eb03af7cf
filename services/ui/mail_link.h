// Links that invite the user to write to the maker: mailto texts, opening them with the shell's
// mail handler, and the anchors of link controls.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/text/wide_string.h"

namespace orvelline {

// A mailto text never grows beyond this many characters.
inline constexpr int kMaxMailToLength = 1000;

// "mailto:" and the maker's support address, which the build sets.
const wchar_t* DefaultLinkTarget();

// Fills `text` with "mailto:ADDRESS?subject=SUBJECT&body=BODY", and "&attach=%22PATH%22", the
// path in coded quotes, for a non-empty attachment. A "mailto:" prefix of the address, in any
// case, is not doubled. Subject and body are percent-coded (core/text/url_coding.h), their '%'
// too, so that UrlDecode gives each back as it was. The address and the path keep only letters,
// digits, '-', '.', '_', '~', '@', ':' and ',' as they are and percent-code every other character
// from its UTF-8 bytes, so that no part can add fields to the link or arguments to the mail
// program's command line. A link beyond kMaxMailToLength characters is cut between two
// characters, never inside an escape. The attachment goes in whole or not at all: it is left out
// when it would not fit, or when its path holds a surrogate without its partner. Returns the
// string's text.
const wchar_t* BuildMailTo(cWCS& text, const wchar_t* address, const wchar_t* subject,
                           const wchar_t* body, const wchar_t* attachment = nullptr);

// Opens the mailto text with the shell's "open" verb. The result is ShellExecuteW's: above 32 on
// success. A mailto link cannot carry a file, so any attachment, even an empty one, gives -1 and
// opens nothing.
intptr_t OpenMailTo(HWND owner, const wchar_t* address, const wchar_t* subject, const wchar_t* body,
                    const wchar_t* attachment = nullptr);

// Appends the first `count` bytes of the char text (none for a count below 1), read in the text
// code page, with blanks, '+', '-', '/' and '=' percent-coded and line breaks removed. The
// string's earlier text stays. Returns true.
bool EscapeMailText(cWCS& text, const char* source, int count);

// Splits a link control's text such as "Write to <a href="mailto:x@y">us</a>." into the target
// and the label. The label becomes the text with the anchor's attributes removed ("Write to
// <a>us</a>."), or with the markup removed altogether when `plainLabel` is set ("Write to us.").
// Text without a proper anchor gives DefaultLinkTarget and leaves the label untouched, except for
// an attribute-free anchor "<a>target</a>", whose content is the target. Returns the target.
const wchar_t* ParseLinkText(cWCS& target, cWCS& label, const wchar_t* linkText, bool plainLabel);

}  // namespace orvelline
