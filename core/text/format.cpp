#include "core/text/format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/memory/array.h"
#include "core/memory/owned.h"
#include "core/text/plain_text.h"
#include "core/text/wide_string.h"

namespace orvelline {
namespace {

using Kind = FormatPiece::Kind;

constexpr int kWorkSize = 512;
constexpr int kTemporarySize = 4090;
constexpr int kInPlaceSize = 4096;
constexpr wchar_t kNoBuffer[] = L"<NULL>";

// One call of FormatV. Every Append answers whether there is room to go on.
class Formatter {
 public:
  Formatter(wchar_t* buffer, int bufferSize, va_list list) : out(buffer), size(bufferSize) {
    va_copy(arguments, list);
  }
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;
  ~Formatter() { va_end(arguments); }

  bool Run(const wchar_t* format) {
    FormatScanner scanner(format);
    bool goOn = AppendBounded({});
    while (goOn) goOn = AppendPiece(scanner.Next());
    return !failed;
  }

 private:
  bool AppendPiece(const FormatPiece& piece) {
    switch (piece.kind) {
      case Kind::kLiteral:
        return AppendBounded(piece.literal);
      case Kind::kUnused:
        va_arg(arguments, void*);
        return AppendBounded(piece.literal);
      case Kind::kText:
        return piece.argument == FormatArgument::kNarrowText ? AppendNarrowText(piece)
                                                             : AppendText(piece, TakeText());
      case Kind::kReference:
        return AppendReference(piece.number);
      case Kind::kBlanks:
        return AppendBlanks(va_arg(arguments, int));
      case Kind::kPointer:
        return AppendByRuntime(L"0x%p", va_arg(arguments, void*));
      case Kind::kRuntime:
        return AppendNumber(piece);
      case Kind::kMalformed:
        failed = true;
        return false;
      case Kind::kEnd:
        break;
    }
    return false;
  }

  bool AppendBounded(std::wstring_view piece) {
    if (position >= size) return false;
    const int count = static_cast<int>(std::min<size_t>(piece.size(), size - position - 1));
    piece.copy(out + position, count);
    position += count;
    out[position] = 0;
    return static_cast<size_t>(count) == piece.size();
  }

  bool AppendBlanks(int count) {
    if (count < 0 || count >= kWorkSize) return AppendBounded(L"'Invalid value'");
    wchar_t blanks[kWorkSize];
    std::fill_n(blanks, count, L' ');
    return AppendBounded({blanks, static_cast<size_t>(count)});
  }

  const wchar_t* TakeText() {
    const wchar_t* text = va_arg(arguments, const wchar_t*);
    if (!texts.Append(&text, 1)) textsIncomplete = true;
    return text;
  }

  bool AppendText(const FormatPiece& piece, const wchar_t* text) {
    if (!text) text = L"NULL";
    const int padding = piece.number < kWorkSize ? std::max(piece.number - StrLenW(text), 0) : 0;
    return piece.alignLeft ? AppendBounded(text) && AppendBlanks(padding)
                           : AppendBlanks(padding) && AppendBounded(text);
  }

  // A char text is no text argument: a reference never names it.
  bool AppendNarrowText(const FormatPiece& piece) {
    const char* narrow = va_arg(arguments, const char*);
    if (!narrow) return AppendText(piece, nullptr);
    cWCS widened;
    widened.AssignMultiByte(narrow);
    return AppendText(piece, widened.Data() ? widened.Text() : kNoBuffer);
  }

  bool AppendReference(int number) {
    while (texts.Count() < number && !textsIncomplete) TakeText();
    // With a gap in the list, the reference would name the wrong text.
    if (textsIncomplete) {
      failed = true;
      return false;
    }
    const wchar_t* text = texts[number - 1];
    return AppendBounded(text ? text : L"<Null>");
  }

  bool AppendNumber(const FormatPiece& piece) {
    if (piece.argument == FormatArgument::kDouble) {
      return AppendByRuntime(piece.conversion, va_arg(arguments, double));
    }
    if (piece.argument == FormatArgument::kInt64) {
      return AppendByRuntime(piece.conversion, va_arg(arguments, int64_t));
    }
    return AppendByRuntime(piece.conversion, va_arg(arguments, int));
  }

  // The runtime's "secure" functions end the process when the text does not fit; these cut it.
  template <class Value>
  bool AppendByRuntime(const wchar_t* conversion, Value value) {
    const std::wstring_view spelled = conversion;
    wchar_t work[kWorkSize] = {};
    if (spelled.ends_with(L'c') || spelled.ends_with(L'C')) {
      _snwprintf(work, kWorkSize - 1, conversion, value);
    } else {
      // Numbers are plain ASCII, and Wine's wide formatter was seen to overrun its heap on "%214x".
      char narrowConversion[std::size(FormatPiece{}.conversion)] = {};
      std::ranges::copy(spelled, narrowConversion);
      char digits[kWorkSize] = {};
      _snprintf(digits, kWorkSize - 1, narrowConversion, value);
      std::ranges::copy(digits, work);
    }
    return AppendBounded(work);
  }

  wchar_t* out;
  int size;
  int position = 0;
  va_list arguments;
  cADBlock<const wchar_t*> texts;
  bool textsIncomplete = false;
  bool failed = false;
};

bool FormatInto(cWCS& target, int size, va_list arguments, const wchar_t* format) {
  if (!target.SetLength(size)) return false;
  FormatV(target.Data(), size, arguments, format);
  target.SetLength(kWholeText);
  return true;
}

}  // namespace

wchar_t* FormatV(wchar_t* out, int size, va_list arguments, const wchar_t* format) {
  return Formatter(out, size, arguments).Run(format) ? out : nullptr;
}

wchar_t* FormatBuf(wchar_t* out, int size, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  wchar_t* result = FormatV(out, size, arguments, format);
  va_end(arguments);
  return result;
}

FormatArgument FormatArgumentWalker::Next() {
  while (textsTaken >= textsWanted) {
    const FormatPiece piece = scanner.Next();
    if (piece.kind == Kind::kEnd || piece.kind == Kind::kMalformed) return FormatArgument::kNone;
    if (piece.kind == Kind::kReference) textsWanted = piece.number;
    if (piece.argument == FormatArgument::kText) break;
    if (piece.argument != FormatArgument::kNone) return piece.argument;
  }
  ++textsTaken;
  return FormatArgument::kText;
}

const wchar_t* cWCSF::Format(const wchar_t* format, ...) {
  cWCS formatted(kTemporarySize);
  va_list arguments;
  va_start(arguments, format);
  const bool done = FormatInto(formatted, kTemporarySize, arguments, format);
  va_end(arguments);
  return done ? Swap(formatted) : kNoBuffer;
}

const wchar_t* cWCS::AppendFormat(const wchar_t* format, ...) {
  cWCS formatted(kTemporarySize);
  va_list arguments;
  va_start(arguments, format);
  const bool done = FormatInto(formatted, kTemporarySize, arguments, format);
  va_end(arguments);
  return done && Append(formatted.text, formatted.length) ? text : kNoBuffer;
}

const wchar_t* cWCStr::Format(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const bool done = FormatInto(*this, kInPlaceSize, arguments, format);
  va_end(arguments);
  return done ? Text() : L"cWCStr::SetLength( 4096 ) returns <NULL>";
}

const wchar_t* cWCS::SetSystemMessage(DWORD code) {
  if (code == kLastError) code = GetLastError();
  constexpr DWORD kFlags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  LocalHolder<wchar_t> message;
  if (FormatMessageW(kFlags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     reinterpret_cast<wchar_t*>(message.Put()), 0, nullptr)) {
    Assign(message.Get());
  } else {
    const DWORD error = GetLastError();
    SetLength(0);
    AppendFormat(L"FormatMessage error %d, Original error %d", error, code);
  }
  while (GetAtFromEnd(0) == L'\r' || GetAtFromEnd(0) == L'\n') SetLength(length - 1);
  return AppendFormat(L" (0x%X)", code);
}

}  // namespace orvelline
