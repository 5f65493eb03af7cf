// Percent coding of texts for URLs and command texts.
#pragma once

#include "core/text/wide_string.h"

namespace orvelline {

// Appends the text with every character other than A-Z, a-z, 0-9, '-' and '%' percent-coded as
// its UTF-8 bytes: "%2F", "%C3%A9", "%D0%96". A surrogate without its partner is coded as U+FFFD.
// A '%' is left as it is, so only a text without one always comes back from UrlDecode. Returns
// false only when memory ran out.
bool UrlEncode(cWCS& text, const wchar_t* source);

// Codes the source (null: the string's own text) and gives the result to the string. Returns the
// new text, or null with the string unchanged.
const wchar_t* UrlEncodeWCS(cWCS& text, const wchar_t* source = nullptr);

// Appends the text with each run of "%XX" escapes (either case) that spells a well-formed UTF-8
// sequence replaced by its character, and any other escape by the character of its byte's value,
// 0 to 255. False at a '%' without two hex digits behind it, with what came before it appended.
bool UrlDecode(cWCS& text, const wchar_t* source);

// Decodes the source (null: the string's own text) and gives the result to the string. Returns
// the new text, or null with the string unchanged.
const wchar_t* UrlDecodeWCS(cWCS& text, const wchar_t* source = nullptr);

}  // namespace orvelline
