// The stand-in for each of the family's programs. Every run appends a record of what it received
// to "<its own path>.runs": the command line, the folder it started in, each argument, and the
// bytes of every list file that an "@*" argument names, and the bytes of the file that the last
// argument names as the program found it. Beside it, "<its own path>.reply" is
// copied over the file that the last argument names, and "<its own path>.exit" holds the exit
// code, so that a test can play the program's answers.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::wstring OwnPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

bool ReadAll(const std::wstring& path, std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  const bool done =
      ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
      read == bytes.size();
  CloseHandle(file);
  return done;
}

void Write(const std::wstring& path, const std::string& bytes, DWORD access, DWORD disposition) {
  const HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Utf8(const std::wstring& text) {
  std::string bytes(text.size() * 3, '\0');
  bytes.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                   bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr));
  return bytes;
}

// One line of the record never holds a line break of its own.
std::string Escaped(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (c == '\\') {
      result += "\\\\";
    } else if (c == '\r') {
      result += "\\r";
    } else if (c == '\n') {
      result += "\\n";
    } else {
      result += c;
    }
  }
  return result;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string result;
  for (const unsigned char byte : bytes) {
    result += kDigits[byte >> 4];
    result += kDigits[byte & 15];
  }
  return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  const std::wstring self = OwnPath();
  const wchar_t* commandLine = GetCommandLineW();
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);

  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));

  std::string record =
      "run\ncommand " + Escaped(Utf8(commandLine)) + "\nfolder " + Escaped(Utf8(folder)) + "\n";
  for (int i = 1; i < count; ++i) {
    const std::wstring argument = arguments[i];
    record += "argument " + Escaped(Utf8(argument)) + "\n";
    std::string list;
    if (argument.starts_with(L"@*") && ReadAll(argument.substr(2), list))
      record += "list " + Hex(list) + "\n";
  }
  // The request that the program finds in the file that it answers in.
  std::string request;
  if (count > 1 && ReadAll(arguments[count - 1], request))
    record += "request " + Hex(request) + "\n";
  record += "end\n";

  std::string reply;
  if (count > 1 && ReadAll(self + L".reply", reply))
    Write(arguments[count - 1], reply, GENERIC_WRITE, CREATE_ALWAYS);
  // Written last, so that a test that sees the record sees the reply in place too.
  Write(self + L".runs", record, FILE_APPEND_DATA, OPEN_ALWAYS);

  std::string exitCode;
  LocalFree(arguments);
  return ReadAll(self + L".exit", exitCode) ? std::stoi(exitCode) : 0;
}
