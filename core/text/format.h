// The library's printf for UTF-16 text.
//
//   %s        a wide text, or "NULL". A width below 512 (%8s, %-8s) pads it and never cuts it.
//   %hs, %S   a char text, widened with the text code page and padded in the same way; %ls is
//             %s. A char text is no text argument for %1, %2.
//   %1, %2    the n-th text argument, or "<Null>", so that a translation may reorder them. Digits
//             are a width only when a type follows at once and no reference came before: "%5.2f"
//             is a reference to the fifth text.
//   %P        as many blanks as its int argument says, from 0 to 511.
//   %p, %%    a pointer behind "0x", whatever its width or prefix (%3hp); a percent sign.
//   %d, %I64X, %.2f, %c and their kin go to the runtime, with at most one flag and 511 characters.
//
// %n, and a text with a precision, an "I" prefix or a flag other than "-" and "0" (%.3s, %+s,
// %I64s), take their pointer and are written out as they stand. Anything else takes no argument
// and is written out as it stands.
#pragma once

#include <cstdarg>

#include "core/text/format_scanner.h"

namespace orvelline {

// Formats into a buffer of `size` characters. Output that does not fit is cut and terminated.
// Returns the buffer; null, with the output so far in it, for a "%-" that no number follows or
// when there is no memory to resolve a reference.
wchar_t* FormatV(wchar_t* out, int size, va_list arguments, const wchar_t* format);
wchar_t* FormatBuf(wchar_t* out, int size, const wchar_t* format, ...);

// Tells which arguments FormatV would take for a format, in order, without formatting. This is
// how a format from outside is checked before it is used.
class FormatArgumentWalker {
 public:
  explicit FormatArgumentWalker(const wchar_t* format) : scanner(format) {}

  // The next argument's kind; kNone once there are no more.
  FormatArgument Next();

 private:
  FormatScanner scanner;
  int textsTaken = 0;
  int textsWanted = 0;
};

}  // namespace orvelline
