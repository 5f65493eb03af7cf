// Splits a format of core/text/format.h into literal runs and conversions.
#pragma once

#include <string_view>

namespace orvelline {

// kText is a wide text, kNarrowText a char text; kPointer is any other pointer-sized argument.
enum class FormatArgument { kNone, kText, kNarrowText, kPointer, kInt32, kInt64, kDouble };

struct FormatPiece {
  enum class Kind {
    kEnd,
    kMalformed,  // Ends the format, as a failure.
    kLiteral,
    kUnused,  // Written out as it stands; its argument is taken and left alone.
    kText,
    kReference,
    kBlanks,
    kPointer,
    kRuntime,
  };

  Kind kind = Kind::kEnd;
  FormatArgument argument = FormatArgument::kNone;
  std::wstring_view literal = {};
  int number = 0;  // The width of a text, or the number of a reference.
  bool alignLeft = false;
  wchar_t conversion[20] = {};  // For the runtime: known to be valid, and of a sane size.
};

class FormatScanner {
 public:
  // A null format is an empty one.
  explicit FormatScanner(const wchar_t* format) : rest(format ? format : L"") {}

  FormatPiece Next();

 private:
  FormatPiece NextNumbered();
  FormatPiece NextTyped(size_t typeIndex);
  FormatPiece NextForRuntime();
  FormatPiece TakeLiteral(size_t count);

  std::wstring_view rest;
  bool positional = false;
};

}  // namespace orvelline
