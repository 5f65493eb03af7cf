#include "services/language/translator.h"

#include <array>
#include <cwchar>
#include <string_view>

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/code_page.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/system/registry.h"
#include "services/ui/window_controls.h"

namespace orvelline {

std::atomic<cTranslateDll*> g_translator{nullptr};

namespace {

std::atomic<bool> g_processEnding{false};

constexpr wchar_t kFallbackLanguageFile[] = L"vocaset.txt";
constexpr wchar_t kTranslationFolderValue[] = L"TranslationFolder";
constexpr wchar_t kMainProduct[] = L"Orvelline";
constexpr wchar_t kWipingProduct[] = L"Tevrin";
constexpr int kMakerSubkeySize = 255;

using AttachLinguistFn = void (*)(cTranslateDll* translator);

// Joins folder and name into `out` of MAX_PATH characters; false, with `out` empty, when the
// result would not fit.
bool JoinPath(wchar_t* out, const wchar_t* folder, const wchar_t* name,
              const wchar_t* suffix = L"") {
  cWCS joined;
  joined.PathJoin(folder, name);
  joined.Append(suffix);
  return StrCopyWhole(out, joined.Text(), MAX_PATH);
}

// The file name of a module (null: the host program), or an empty text.
std::wstring_view ModuleFileName(HMODULE module, std::array<wchar_t, MAX_PATH>& path) {
  const DWORD length = GetModuleFileNameW(module, path.data(), MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  const std::wstring_view whole(path.data(), length);
  const size_t separator = whole.find_last_of(L'\\');
  return separator == std::wstring_view::npos ? whole : whole.substr(separator + 1);
}

// "vocaset.txt" beside the host program, or an empty path.
void HostFallbackLanguageFile(wchar_t* out) {
  std::array<wchar_t, MAX_PATH> host{};
  const std::wstring_view name = ModuleFileName(nullptr, host);
  out[0] = 0;
  if (name.empty()) return;
  host[name.data() - host.data()] = 0;
  if (JoinPath(out, host.data(), kFallbackLanguageFile) && !PathExists(out)) out[0] = 0;
}

}  // namespace

cTranslateDll& cTranslateDll::getStatic() {
  static cOwnerLock accessorLock;
  const cOwnerLock::Guard guard(accessorLock, L"cTranslateDll::getStatic");
  static cTranslateDll translator;
  return translator;
}

cTranslateDll::~cTranslateDll() {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::~cTranslateDll");
  if (g_processEnding) {
    // The DLL's own teardown may have run: its handle and language are dropped, not returned,
    // and the base class finds no module to free.
    language = kNoLanguage;
    module = nullptr;
    return;
  }
  ReleaseLanguage();
}

void NoteProcessExit() {
  g_processEnding = true;
}

std::wstring cTranslateDll::LanguagePath() const {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::LanguagePath");
  return languagePath.Text();
}

bool cTranslateDll::Init(const wchar_t* dllFolder, const wchar_t* product, const wchar_t* fileName,
                         bool makeActive) {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::Init");
  if (!LoadLibrary(dllFolder)) return false;
  wchar_t languageFile[MAX_PATH] = {};
  if (!FindLanguageFile(product, fileName, languageFile)) HostFallbackLanguageFile(languageFile);
  if (LoadLanguage(languageFile) && makeActive) SetGlobal();
  return status == kBound;
}

bool cTranslateDll::InitFromModule(HMODULE module) {
  std::array<wchar_t, MAX_PATH> hostPath{};
  std::array<wchar_t, MAX_PATH> modulePath{};
  const std::wstring host(ModuleFileName(nullptr, hostPath));
  const std::wstring file(ModuleFileName(module, modulePath));
  return Init(nullptr, host.c_str(), file.c_str(), true);
}

uint8_t cTranslateDll::LoadLanguage(const wchar_t* path) {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::LoadLanguage");
  // The exports are bound all together or not at all: a DLL that lacks one is not used.
  if (!module || !loadLang) return 0;
  ReleaseLanguage();
  status = kBound;
  rightToLeft = false;
  languagePath.Assign(path ? path : L"");

  WIN32_FIND_DATAW found{};
  if (!IsEmptyStrW(path) && GetFileFindData(path, &found, nullptr) &&
      (found.nFileSizeHigh != 0 || found.nFileSizeLow != 0)) {
    LanguageHandle loaded = kNoLanguage;
    const uint8_t result = loadLang(path, &loaded);
    if (result == 0) return 0;
    language = loaded;
    DWORD layout = 0;
    rightToLeft = CallGetProcessDefaultLayout(&layout) && (layout & LAYOUT_RTL) != 0;
    return result;
  }
  status = kNotLoaded;
  return 1;
}

bool cTranslateDll::IsRightToLeft() const {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::IsRightToLeft");
  return rightToLeft;
}

void cTranslateDll::SetGlobal() {
  g_translator = this;
}

bool cTranslateDll::Link(HMODULE target) {
  if (getLastError() != kBound || !target) return false;
  const auto attach = ProcAs<void(cTranslateDll*)>(::GetProcAddress(target, "AttachLinguist"));
  if (!attach) return false;
  attach(this);
  return true;
}

bool cTranslateDll::LoadLibrary(const wchar_t* folder) {
  // Windows 95 and 98 read char text in their ANSI code page, which the DLL does not speak.
  if (ComputeTextCodePage() != CP_UTF8) return false;
  wchar_t dllPath[MAX_PATH] = {};
  if (folder) {
    if (!JoinPath(dllPath, folder, kTranslationDllName)) return false;
  } else {
    cWCS found;
    if (!FindFileNearModule(found, kTranslationDllName, nullptr, kClimbToParents, L"Shared") ||
        !StrCopyWhole(dllPath, found.Text(), MAX_PATH)) {
      return false;
    }
  }
  return Bind(dllPath);
}

void cTranslateDll::Unload() {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::Unload");
  LetGoOfDll();
  CDll::Unload();
}

template <class Char>
bool cTranslateDll::LoadAfresh(SearchOrder searchOrder, const Char* dllPath, const char* exportName,
                               Report report) {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::Load");
  LetGoOfDll();
  return CDll::Load(searchOrder, dllPath, exportName, report);
}

bool cTranslateDll::Load(SearchOrder searchOrder, const wchar_t* dllPath, const char* exportName,
                         Report report) {
  return LoadAfresh(searchOrder, dllPath, exportName, report);
}

bool cTranslateDll::Load(SearchOrder searchOrder, const char* dllPath, const char* exportName,
                         Report report) {
  return LoadAfresh(searchOrder, dllPath, exportName, report);
}

bool cTranslateDll::Bind(const wchar_t* dllPath) {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::Bind");
  Load(SearchOrder::kAltered, dllPath, nullptr, Report::kSilent);
  if (status != kBound) {
    // The DLL may also lie in the folder above.
    const std::wstring_view whole(dllPath);
    const size_t nameStart = whole.find_last_of(L'\\');
    const size_t parentEnd = nameStart == std::wstring_view::npos || nameStart == 0
                                 ? std::wstring_view::npos
                                 : whole.find_last_of(L'\\', nameStart - 1);
    if (parentEnd == std::wstring_view::npos) return false;
    const std::wstring parent(whole.substr(0, parentEnd));
    wchar_t parentPath[MAX_PATH] = {};
    if (!JoinPath(parentPath, parent.c_str(), kTranslationDllName)) return false;
    Load(SearchOrder::kAltered, parentPath, nullptr, Report::kSilent);
    if (status != kBound) return false;
  }
  if (!BindExport(translateStrW, "vsTranslateStrW") ||
      !BindExport(tryTranslateStrW, "vsTryTranslateStrW") ||
      !BindExport(translateDialogW, "vsTranslateDialogW") ||
      !BindExport(translateMenuW, "vsTranslateMenuW") || !BindExport(loadLang, "vsLoadLang") ||
      !BindExport(reset, "vsReset") || !BindExport(setDialogLayout, "vsSetDialogLayout") ||
      !BindExport(setTextDirection, "vsSetTextDirection")) {
    // The status says which export was missing; none of them is used.
    ClearExports();
    return false;
  }
  status = kBound;
  return true;
}

template <class Function>
bool cTranslateDll::BindExport(Function*& field, const char* name) {
  FARPROC proc = nullptr;
  if (!BindProc(name, Report::kSilent, &proc)) return false;
  field = ProcAs<Function>(proc);
  return true;
}

void cTranslateDll::ClearExports() {
  translateStrW = tryTranslateStrW = nullptr;
  translateDialogW = nullptr;
  translateMenuW = nullptr;
  reset = nullptr;
  loadLang = nullptr;
  setDialogLayout = nullptr;
  setTextDirection = nullptr;
}

void cTranslateDll::LetGoOfDll() {
  // The language goes back to the DLL that issued it, before that DLL is unloaded.
  ReleaseLanguage();
  ClearExports();
}

bool cTranslateDll::Translates() const {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::Translates");
  return status == kBound && module && language != kNoLanguage;
}

void cTranslateDll::ReleaseLanguage() {
  if (language != kNoLanguage && reset && module) reset(language);
  language = kNoLanguage;
  rightToLeft = false;
}

bool FindLanguageFile(const wchar_t* product, const wchar_t* fileName, wchar_t* out) {
  out[0] = 0;
  if (!product) return false;
  wchar_t folder[MAX_PATH] = {};
  if (!GetTranslationFolder(folder, product)) {
    if (std::wcsncmp(product, kMainProduct, std::size(kMainProduct) - 1) == 0) return false;
    if (!GetTranslationFolder(folder, kMainProduct) &&
        !GetTranslationFolder(folder, kWipingProduct)) {
      if (IsExePath(product)) return false;
      if (!GetTranslationFolder(folder, GetFirstMakerSubkey())) return false;
    }
  }
  if (!folder[0]) return true;
  if (JoinPath(out, folder, fileName ? fileName : product, L".txt") && PathExists(out)) return true;
  if (JoinPath(out, folder, kFallbackLanguageFile) && PathExists(out)) return true;
  out[0] = 0;
  return false;
}

bool GetTranslationFolder(wchar_t* out, const wchar_t* product) {
  std::array<wchar_t, MAX_PATH> host{};
  const std::wstring hostName(ModuleFileName(nullptr, host));
  wchar_t baseName[MAX_PATH] = {};
  GetProductBaseName(baseName, product ? product : hostName.c_str());
  if (ReadTranslationFolder(HKEY_CURRENT_USER, out, baseName, kMakerName)) return true;
  return ReadTranslationFolder(HKEY_LOCAL_MACHINE, out, baseName, kMakerName) && out[0];
}

bool ReadTranslationFolder(HKEY root, wchar_t* out, const wchar_t* baseName, const wchar_t* maker) {
  wchar_t hostBase[MAX_PATH] = {};
  if (!baseName) {
    std::array<wchar_t, MAX_PATH> host{};
    const std::wstring hostName(ModuleFileName(nullptr, host));
    baseName = GetProductBaseName(hostBase, hostName.c_str());
  }
  cWCStr subkey;
  subkey.Format(L"SOFTWARE\\%s\\%s", maker, baseName);
  if (!RegReadStringBuf(root, subkey.Text(), kTranslationFolderValue, out, MAX_PATH)) return false;
  const int length = StrLenW(out);
  if (length == 0 || out[length - 1] == L'\\') return true;
  if (length + 1 >= MAX_PATH) {
    out[0] = 0;
    return false;
  }
  out[length] = L'\\';
  out[length + 1] = 0;
  return true;
}

wchar_t* GetProductBaseName(wchar_t* buffer, const wchar_t* name) {
  if (name && name != buffer) StrCopyW(buffer, name, MAX_PATH, Terminator::kForce);
  if (EndsWithNoCase(buffer, L".exe") || EndsWithNoCase(buffer, L".dll")) {
    buffer[std::wcslen(buffer) - 4] = 0;
  }
  if (StrEqualW(buffer, L"TevrinTM", kWholeText)) buffer[std::size(kWipingProduct) - 1] = 0;
  return buffer;
}

bool IsExePath(const wchar_t* name) {
  return name && EndsWithNoCase(name, L".exe");
}

const wchar_t* GetFirstMakerSubkey() {
  struct FirstSubkey {
    std::array<wchar_t, kMakerSubkeySize> name{};
    bool found = false;
  };
  // Built once, also when threads race for it.
  static const FirstSubkey cached = [] {
    FirstSubkey first;
    KeyHolder key;
    cWCStr makerKey;
    makerKey.Format(L"SOFTWARE\\%s", kMakerName);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, makerKey.Text(), 0, KEY_ENUMERATE_SUB_KEYS, key.Put()) !=
        ERROR_SUCCESS) {
      return first;
    }
    DWORD size = kMakerSubkeySize;
    first.found = RegEnumKeyExW(key.Get(), 0, first.name.data(), &size, nullptr, nullptr, nullptr,
                                nullptr) == ERROR_SUCCESS;
    if (!first.found) first.name[0] = 0;
    first.name.back() = 0;
    return first;
  }();
  // An empty name would name the maker's own key.
  return cached.found ? cached.name.data() : nullptr;
}

bool RegReadStringBuf(HKEY root, const wchar_t* subkey, const wchar_t* valueName, wchar_t* out,
                      int capacity) {
  if (!out || capacity < 1) return false;
  if (ReadTextValue(root, subkey, 0, valueName, out,
                    static_cast<DWORD>(capacity) * sizeof(wchar_t)))
    return true;
  out[0] = 0;
  return false;
}

UINT ComputeTextCodePage() {
  return OsVersionInfo().TextCodePage();
}

bool StrEqualW(const wchar_t* a, const wchar_t* b, int count) {
  if (IsEmptyStrW(a)) return IsEmptyStrW(b);
  if (IsEmptyStrW(b)) return false;
  for (int i = 0; count < 0 || i < count; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

}  // namespace orvelline
