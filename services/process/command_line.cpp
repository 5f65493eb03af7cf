#include "services/process/command_line.h"

#include <cwchar>

namespace orvelline {

void AppendArgument(cWCS& commandLine, const wchar_t* argument, Quotes quotes) {
  if (!argument) argument = L"";
  if (commandLine.Length() > 0) commandLine.Append(L' ');
  if (quotes == Quotes::kWhenNeeded && *argument && !std::wcspbrk(argument, L" \t\r\n\v\"")) {
    commandLine.Append(argument);
    return;
  }

  // Backslashes are only special before a double quote, the closing one included: there, each of
  // the run is doubled.
  int backslashes = 0;
  const auto appendBackslashes = [&](int count) {
    while (count-- > 0) commandLine.Append(L'\\');
  };
  commandLine.Append(L'"');
  for (; *argument; ++argument) {
    if (*argument == L'"') appendBackslashes(backslashes + 1);
    backslashes = *argument == L'\\' ? backslashes + 1 : 0;
    commandLine.Append(*argument);
  }
  appendBackslashes(backslashes);
  commandLine.Append(L'"');
}

bool GetWindowsFolderPath(cWCS& path, WindowsFolder folder, const wchar_t* name) {
  wchar_t found[MAX_PATH];
  const UINT length = folder == WindowsFolder::kSystem ? GetSystemDirectoryW(found, MAX_PATH)
                                                       : GetWindowsDirectoryW(found, MAX_PATH);
  path.Assign(L"");
  if (length == 0 || length >= MAX_PATH) return false;
  if (!name) return path.Assign(found, static_cast<int>(length)) > 0;
  return path.PathJoin(found, name) != nullptr;
}

}  // namespace orvelline
