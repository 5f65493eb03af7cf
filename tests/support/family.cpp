#include "tests/support/family.h"

#include <stdexcept>

namespace orvelline {
namespace {

// The character after a backslash is consumed with it, so "C:\\new" in the record becomes "C:\new"
// and its n is not taken for a line feed. A lone backslash at the end is kept.
std::string Unescaped(std::string_view text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    const char next = text[++i];
    result += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return result;
}

// Two digits make one byte, so "4f4b" gives "OK". An odd last digit is dropped, and std::stoi
// throws on a pair such as "zz".
std::string FromHex(std::string_view digits) {
  std::string bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(digits.substr(i, 2)), nullptr, 16));
  return bytes;
}

// Only complete records count: a run may be writing its record while the test reads.
std::vector<ProgramRun> ParseRuns(std::string_view text) {
  std::vector<ProgramRun> runs;
  ProgramRun run;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    // A word without a blank has an empty value, so a bare "list" still adds an entry and the
    // lists keep their positions.
    const std::string_view rest = blank == std::string_view::npos ? "" : line.substr(blank + 1);
    if (word == "run") {
      run = {};
    } else if (word == "command") {
      run.commandLine = FromUtf8(Unescaped(rest));
    } else if (word == "folder") {
      run.folder = FromUtf8(Unescaped(rest));
    } else if (word == "argument") {
      run.arguments.push_back(FromUtf8(Unescaped(rest)));
    } else if (word == "list") {
      run.lists.push_back(FromHex(rest));
    } else if (word == "request") {
      run.request = FromHex(rest);
    } else if (word == "end") {
      // A run is handed over only here, and "run" clears whatever an unfinished one left behind.
      runs.push_back(run);
    }
  }
  return runs;
}

}  // namespace

std::vector<std::wstring> ListLines(std::string_view bytes) {
  // Empty input fails here too, for want of the mark, so the subtraction of 2 below cannot wrap.
  if (bytes.size() % 2 || !bytes.starts_with("\xFF\xFE"))
    throw std::runtime_error("a list file is UTF-16 with a mark");
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                          (bytes.size() - 2) / 2);
  std::vector<std::wstring> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) throw std::runtime_error("a list line without CR LF");
    lines.push_back(text.substr(start, end - start));
    // Steps over CR and LF: for "a", CR, LF, "b", CR, LF the starts are 0, 3 and then 6, the size,
    // which ends the loop. An empty line gives an empty string.
    start = end + 2;
  }
  return lines;
}

FamilyProgram::FamilyProgram(std::wstring_view builtName, std::wstring installPath)
    : path(std::move(installPath)) {
  // Reads the member, since installPath has been moved from.
  PutFile(path, FileBytes(BuiltFile(builtName)));
}

void FamilyProgram::SetReply(std::string_view bytes) const {
  PutFile(path + L".reply", bytes);
}

void FamilyProgram::SetExitCode(int code) const {
  PutFile(path + L".exit", std::to_string(code));
}

std::vector<ProgramRun> FamilyProgram::Runs() const {
  const std::wstring record = path + L".runs";
  return IsOnDisk(record) ? ParseRuns(FileBytes(record)) : std::vector<ProgramRun>{};
}

std::vector<ProgramRun> FamilyProgram::WaitForRuns(size_t count, DWORD timeoutMs) const {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    std::vector<ProgramRun> runs = Runs();
    // The count is the total in the record, not the runs since this call: after two runs, waiting
    // for one more takes 3. Looking before the deadline check means that a timeout of 0 still
    // reads once.
    if (runs.size() >= count) return runs;
    if (GetTickCount64() > deadline)
      throw std::runtime_error("the program ran " + std::to_string(runs.size()) + " times, not " +
                               std::to_string(count));
    Sleep(20);
  }
}

void FamilyProgram::Remove(DWORD timeoutMs) const {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  // A file that is already gone counts as deleted. The .runs file is left alone, so Runs still
  // works afterwards.
  while (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    if (GetTickCount64() > deadline)
      throw std::runtime_error("the program's file could not be deleted: " +
                               std::to_string(GetLastError()));
    Sleep(20);
  }
}

UninstallEntry::UninstallEntry(const std::wstring& program, const std::wstring& folder)
    : UninstallEntry(program, L"\"" + folder + L"\\uninstall.exe\" " + folder + L"\\install.log",
                     nullptr) {
  PutFile(folder + L"\\install.log", "");
}

// The nullptr only selects this constructor, as the other also takes two strings.
UninstallEntry::UninstallEntry(const std::wstring& program, const std::wstring& command,
                               std::nullptr_t)
    : key(HKEY_LOCAL_MACHINE, kKeyPath + program, KEY_WOW64_32KEY) {
  key.SetText({}, L"UninstallString", command);
}

}  // namespace orvelline
