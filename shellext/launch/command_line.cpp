#include "shellext/launch/command_line.h"

#include "core/text/bounded_text.h"
#include "core/text/wide_string.h"
#include "services/process/command_line.h"

namespace orvelline {
namespace {

bool AppendWith(wchar_t* buffer, int capacity, const wchar_t* argument, Quotes quotes) {
  if (!buffer || capacity < 1) return false;
  cWCS line(buffer, StrLenBounded(buffer, capacity));
  AppendArgument(line, argument, quotes);
  if (line.Length() >= capacity) return false;
  StrCopyW(buffer, line.Text(), capacity, Terminator::kForce);
  return true;
}

}  // namespace

bool AppendArg(wchar_t* buffer, int capacity, const wchar_t* argument) {
  return AppendWith(buffer, capacity, argument, Quotes::kWhenNeeded);
}

bool AppendQuotedArg(wchar_t* buffer, int capacity, const wchar_t* argument) {
  return !argument || AppendArg(buffer, capacity, argument);
}

bool AppendListFileArg(wchar_t* buffer, int capacity, const wchar_t* listPath) {
  cWCS argument(L"@*");
  argument.Append(listPath);
  return AppendWith(buffer, capacity, argument.Text(), Quotes::kAlways);
}

cCommandLine::cCommandLine(wchar_t* lineBuffer, int lineCapacity, const wchar_t* program)
    : buffer(lineBuffer), capacity(lineCapacity) {
  if (buffer && capacity > 0) buffer[0] = L'\0';
  if (IsEmptyStrW(program)) {
    error = ERROR_FILE_NOT_FOUND;
    return;
  }
  Appended(AppendArg(buffer, capacity, program));
}

cCommandLine& cCommandLine::Arg(const wchar_t* argument) {
  return IsComplete() ? Appended(AppendQuotedArg(buffer, capacity, argument)) : *this;
}

cCommandLine& cCommandLine::ListFile(const wchar_t* listPath) {
  return IsComplete() ? Appended(AppendListFileArg(buffer, capacity, listPath)) : *this;
}

cCommandLine& cCommandLine::Appended(bool fits) {
  if (!fits) error = ERROR_INSUFFICIENT_BUFFER;
  return *this;
}

}  // namespace orvelline
