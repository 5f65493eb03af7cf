// Plays the family's translation DLL for the tests.
//
// A language file is UTF-8 text. A line "key"="translation" holds one entry, with \0, \n, \t, \"
// and \\ as escapes; other lines are comments or header lines and are skipped. An entry
// "LANGUAGE_DIRECTION"="RTL" makes the language read right to left, which the DLL announces
// through the process's default layout. A file without a single entry is refused.
//
// Beside the eight exports that the library binds, the DLL keeps a log of what it was asked, and
// can hold a translation call until a test lets it go, to show whether callers overlap.

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/language/translation_dll.h"

namespace {

using orvelline::LanguageHandle;

struct Language {
  std::map<std::string, std::wstring, std::less<>> entries;
  bool rightToLeft = false;
};

std::mutex g_mutex;
std::map<LanguageHandle, std::unique_ptr<Language>> g_languages;
LanguageHandle g_nextHandle = 1;
// The log lives in the process's environment, so that it outlives an unload of the DLL.
constexpr char kLogVariable[] = "VOCASET_CALLS";

// Set while a test holds translation calls: entering signals the first, the second lets go.
HANDLE g_enteredEvent = nullptr;
HANDLE g_releaseEvent = nullptr;
std::atomic<int> g_callsInside{0};
std::atomic<int> g_overlaps{0};

std::string ReadLog() {
  std::string log(8192, '\0');
  log.resize(GetEnvironmentVariableA(kLogVariable, log.data(), static_cast<DWORD>(log.size())));
  return log;
}

void Log(std::string_view entry) {
  const std::lock_guard guard(g_mutex);
  std::string log = ReadLog();
  if (!log.empty()) log += ' ';
  log += entry;
  SetEnvironmentVariableA(kLogVariable, log.c_str());
}

// Counts the callers inside the DLL; two at once is an overlap.
class Call {
 public:
  Call() {
    if (g_callsInside.fetch_add(1) > 0) ++g_overlaps;
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call() { --g_callsInside; }
};

std::wstring Widen(std::string_view utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  std::string utf8(3 * wide.size(), '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                  utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr));
  return utf8;
}

// Reads one quoted, escaped text at `position` and moves past it.
bool ReadQuoted(std::string_view line, size_t& position, std::string& text) {
  if (position >= line.size() || line[position] != '"') return false;
  text.clear();
  for (++position; position < line.size(); ++position) {
    char c = line[position];
    if (c == '"') {
      ++position;
      return true;
    }
    if (c == '\\' && position + 1 < line.size()) {
      c = line[++position];
      c = c == '0' ? '\0' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    text += c;
  }
  return false;
}

void SkipBlanks(std::string_view line, size_t& position) {
  while (position < line.size() && (line[position] == ' ' || line[position] == '\t')) ++position;
}

std::unique_ptr<Language> ReadLanguage(const wchar_t* path) {
  const HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  const bool done = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  if (!done) return nullptr;
  bytes.resize(read);
  std::string_view rest = bytes;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);

  auto language = std::make_unique<Language>();
  while (!rest.empty()) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    size_t position = 0;
    std::string key;
    std::string value;
    SkipBlanks(line, position);
    if (!ReadQuoted(line, position, key)) continue;
    SkipBlanks(line, position);
    if (position >= line.size() || line[position] != '=') continue;
    ++position;
    SkipBlanks(line, position);
    if (!ReadQuoted(line, position, value)) continue;
    if (key == "LANGUAGE_DIRECTION") language->rightToLeft = value == "RTL";
    language->entries[key] = Widen(value);
  }
  if (language->entries.empty()) return nullptr;
  return language;
}

// The key as the library passes it: a given length counts the closing zeros, which go. A length
// of 0 means up to the terminator; a negative one is refused, for a DLL that took it as given
// would read far past the source.
std::optional<std::string_view> KeyOf(const char* source, int length) {
  if (length < 0) return std::nullopt;
  std::string_view key(source, length > 0 ? static_cast<size_t>(length) : strlen(source));
  while (key.ends_with('\0')) key.remove_suffix(1);
  return key;
}

// Writes the text, and -1 when it does not fit. A list of zero-separated strings ends in two
// zeros and counts one of them, as a list from the string table does.
int WriteText(wchar_t* out, int capacity, std::wstring_view text) {
  if (!out || text.empty()) return 0;
  if (text.size() >= static_cast<size_t>(capacity)) return -1;
  const int count = static_cast<int>(text.size());
  text.copy(out, count);
  out[count] = 0;
  if (text.find(L'\0') == std::wstring_view::npos) return count;
  if (count + 1 < capacity) out[count + 1] = 0;
  return count + 1;
}

// Looks the key up while the test's hold, if any, lasts. Null when the language lacks it.
const std::wstring* Find(LanguageHandle handle, std::string_view key) {
  if (g_enteredEvent) {
    SetEvent(g_enteredEvent);
    WaitForSingleObject(g_releaseEvent, 10000);
  }
  const std::lock_guard guard(g_mutex);
  const auto language = g_languages.find(handle);
  if (language == g_languages.end()) return nullptr;
  const auto entry = language->second->entries.find(key);
  return entry == language->second->entries.end() ? nullptr : &entry->second;
}

BOOL CALLBACK TranslateChild(HWND window, LPARAM context) {
  auto& [handle, count] = *reinterpret_cast<std::pair<LanguageHandle, int>*>(context);
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  if (const std::wstring* translation = Find(handle, Narrow(text))) {
    SetWindowTextW(window, translation->c_str());
    ++count;
  }
  return TRUE;
}

}  // namespace

extern "C" {

__declspec(dllexport) BYTE vsLoadLang(const wchar_t* path, LanguageHandle* handle) {
  const Call call;
  Log("load:" + Narrow(wcsrchr(path, L'\\') ? wcsrchr(path, L'\\') + 1 : path));
  auto language = ReadLanguage(path);
  if (!language) return 0;
  SetProcessDefaultLayout(language->rightToLeft ? LAYOUT_RTL : 0);
  const std::lock_guard guard(g_mutex);
  *handle = g_nextHandle++;
  g_languages[*handle] = std::move(language);
  return 1;
}

__declspec(dllexport) void vsReset(LanguageHandle handle) {
  const Call call;
  Log("reset:" + std::to_string(handle));
  const std::lock_guard guard(g_mutex);
  g_languages.erase(handle);
}

__declspec(dllexport) int vsTryTranslateStrW(LanguageHandle handle, wchar_t* out, int capacity,
                                             const char* source, int sourceLength) {
  const Call call;
  const auto key = KeyOf(source, sourceLength);
  if (!key) return 0;
  const std::wstring* translation = Find(handle, *key);
  return translation ? WriteText(out, capacity, *translation) : 0;
}

__declspec(dllexport) int vsTranslateStrW(LanguageHandle handle, wchar_t* out, int capacity,
                                          const char* source, int sourceLength) {
  const Call call;
  const auto key = KeyOf(source, sourceLength);
  if (!key) return 0;
  const std::wstring* translation = Find(handle, *key);
  return WriteText(out, capacity, translation ? *translation : Widen(*key));
}

__declspec(dllexport) int vsTranslateDialogW(LanguageHandle handle, HWND dialog) {
  const Call call;
  Log("dialog");
  std::pair<LanguageHandle, int> context{handle, 0};
  TranslateChild(dialog, reinterpret_cast<LPARAM>(&context));
  EnumChildWindows(dialog, TranslateChild, reinterpret_cast<LPARAM>(&context));
  return context.second;
}

__declspec(dllexport) void vsSetDialogLayout(HWND dialog, BOOL rightToLeft) {
  const Call call;
  Log(rightToLeft ? "layout:rtl" : "layout:ltr");
  const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
  SetWindowLongPtrW(dialog, GWL_EXSTYLE,
                    rightToLeft ? style | WS_EX_LAYOUTRTL : style & ~WS_EX_LAYOUTRTL);
}

__declspec(dllexport) int vsTranslateMenuW(LanguageHandle handle, HMENU menu) {
  const Call call;
  int count = 0;
  for (int item = 0; item < GetMenuItemCount(menu); ++item) {
    wchar_t text[512] = {};
    if (!GetMenuStringW(menu, item, text, 512, MF_BYPOSITION)) continue;
    if (const std::wstring* translation = Find(handle, Narrow(text))) {
      ModifyMenuW(menu, item, MF_BYPOSITION | MF_STRING, GetMenuItemID(menu, item),
                  translation->c_str());
      ++count;
    }
  }
  return count;
}

__declspec(dllexport) void vsSetTextDirection(HWND window, BOOL rightToLeft) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  SetWindowLongPtrW(window, GWL_EXSTYLE,
                    rightToLeft ? style | WS_EX_RTLREADING : style & ~WS_EX_RTLREADING);
}

__declspec(dllexport) BOOL WINAPI StartupHook(HMODULE) {
  Log("startup");
  return TRUE;
}

__declspec(dllexport) void WINAPI ShutdownHook() {
  Log("shutdown");
}

// The calls so far, blank-separated, and the log emptied.
__declspec(dllexport) void StandInTakeLog(char* out, int capacity) {
  const std::lock_guard guard(g_mutex);
  lstrcpynA(out, ReadLog().c_str(), capacity);
  SetEnvironmentVariableA(kLogVariable, nullptr);
}

// From now on each look-up signals `entered` and waits for `release`; null events end that.
__declspec(dllexport) void StandInHoldLookups(HANDLE entered, HANDLE release) {
  g_enteredEvent = entered;
  g_releaseEvent = release;
}

// How often a caller entered while another was inside.
__declspec(dllexport) int StandInOverlaps() {
  return g_overlaps;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&vsLoadLang), orvelline::VsLoadLangFn>);
static_assert(std::is_same_v<decltype(&vsReset), orvelline::VsResetFn>);
static_assert(std::is_same_v<decltype(&vsTranslateStrW), orvelline::VsTranslateStrWFn>);
static_assert(std::is_same_v<decltype(&vsTryTranslateStrW), orvelline::VsTryTranslateStrWFn>);
static_assert(std::is_same_v<decltype(&vsTranslateDialogW), orvelline::VsTranslateDialogWFn>);
static_assert(std::is_same_v<decltype(&vsSetDialogLayout), orvelline::VsSetDialogLayoutFn>);
static_assert(std::is_same_v<decltype(&vsTranslateMenuW), orvelline::VsTranslateMenuWFn>);
static_assert(std::is_same_v<decltype(&vsSetTextDirection), orvelline::VsSetTextDirectionFn>);
