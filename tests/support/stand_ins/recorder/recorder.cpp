// Records how it was started, then does what its environment says.
//
//   RECORDER_LOG=PATH    appends a line to the file: its own file name and then each argument as
//                        CommandLineToArgvW splits its command line, separated by tabs, in UTF-8;
//                        a backslash, tab, carriage return or line feed in them is written as
//                        \\, \t, \r or \n
//   RECORDER_ECHO=1      copies all of its standard input to its standard output
//   RECORDER_SPAWN=PATH  starts that program with all of its inheritable handles, its standard
//                        output among them, without waiting; the program gets RECORDER_SLEEP2
//                        as its RECORDER_SLEEP
//   RECORDER_SLEEP=MS    then sleeps
//   RECORDER_EXIT=N      the exit code (0 without it)
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// Keeps the log's separators out of a field.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\n':
        escaped += "\\n";
        break;
      default:
        escaped += c;
        break;
    }
  }
  return escaped;
}

std::wstring Variable(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

void Record(const std::wstring& logPath) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const wchar_t* name = wcsrchr(self, L'\\');
  std::string line = Utf8(name ? name + 1 : self);
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; arguments && i < count; ++i) line += '\t' + Escaped(Utf8(arguments[i]));
  LocalFree(arguments);
  line += '\n';
  // Several recorders may run one after another; each appends under the file's own lock.
  HANDLE log = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, 0, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(log);
}

void Spawn(const std::wstring& program) {
  SetEnvironmentVariableW(L"RECORDER_SPAWN", nullptr);
  SetEnvironmentVariableW(L"RECORDER_LOG", nullptr);
  SetEnvironmentVariableW(L"RECORDER_SLEEP", Variable(L"RECORDER_SLEEP2").c_str());
  std::wstring line = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  SetEnvironmentVariableW(L"RECORDER_SLEEP", nullptr);
}

void Echo() {
  static char buffer[65536];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read) {
    DWORD written = 0;
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), buffer, read, &written, nullptr)) return;
  }
}

}  // namespace

int wmain() {
  const std::wstring logPath = Variable(L"RECORDER_LOG");
  if (!logPath.empty()) Record(logPath);
  if (!Variable(L"RECORDER_ECHO").empty()) Echo();
  const std::wstring spawn = Variable(L"RECORDER_SPAWN");
  if (!spawn.empty()) Spawn(spawn);
  const std::wstring sleep = Variable(L"RECORDER_SLEEP");
  if (!sleep.empty()) Sleep(static_cast<DWORD>(_wtoi(sleep.c_str())));
  const std::wstring exitCode = Variable(L"RECORDER_EXIT");
  return exitCode.empty() ? 0 : _wtoi(exitCode.c_str());
}
