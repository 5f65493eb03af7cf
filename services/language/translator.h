// cTranslateDll, the process's translator: the family's translation DLL with a language loaded.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "core/binding/dll.h"
#include "core/text/wide_string.h"
#include "services/language/translation_dll.h"

namespace orvelline {

// Every text that the library shows passes through the active translator. Without one, or while
// it holds no language, texts pass through unchanged.
//
// The status word says whether texts are translated: kBound once the DLL is bound, kNotLoaded
// again when no usable language file was found. Texts are translated only while the status is
// kBound, the module is set and a language is held.
//
// Shell threads share the one translator. Init, LoadLanguage and every call into the DLL hold the
// translator's lock, so that no thread can unload the DLL or drop the language while another is
// inside it. A dialog is translated under the lock too, so it must belong to the calling thread:
// a window of another thread that waits for the translator would never answer the DLL.
class cTranslateDll : public CDll {
 public:
  // The process's translator, built on first use, not yet bound.
  static cTranslateDll& getStatic();

  cTranslateDll() = default;
  ~cTranslateDll() override;

  // Binds the DLL in `dllFolder` (null: near the host program), finds and loads the language file
  // of `fileName` (null: of the product) for the product, and makes this the active translator
  // when `makeActive` is set and the language step ran. Each call binds and loads afresh. True
  // when the translator translates; false also when it is active but holds no language.
  bool Init(const wchar_t* dllFolder, const wchar_t* product, const wchar_t* fileName,
            bool makeActive);
  // Init with the host program's name as product, for the module's file (the host program's when
  // null), made active.
  bool InitFromModule(HMODULE module);
  // Releases the language held and loads the file at `path`. 0 when the DLL is not bound or
  // refused the file; otherwise non-zero, also when there was no usable file, which leaves the
  // translator passing texts through.
  uint8_t LoadLanguage(const wchar_t* path);
  void SetGlobal();
  // Hands this translator to the module's AttachLinguist export. True when it was called.
  bool Link(HMODULE module);

  // These hand the language back and forget the exports before the DLL goes, so that nothing of
  // the freed DLL is called afterwards. Unload then frees it as CDll's does (status kUnloaded);
  // Load then loads as CDll's does, and a translator loaded so binds no export and translates
  // nothing until Bind. Called through a CDll reference, CDll's Load would free a bound DLL
  // behind the translator's back; these are the ones to use.
  void Unload() override;
  bool Load(SearchOrder searchOrder, const wchar_t* dllPath, const char* exportName, Report report);
  bool Load(SearchOrder searchOrder, const char* dllPath, const char* exportName, Report report);

  // The steps of Init. (Windows' headers rename LoadLibrary to LoadLibraryW, here as everywhere.)
  bool LoadLibrary(const wchar_t* folder);
  bool Bind(const wchar_t* dllPath);

  bool IsRightToLeft() const;
  // Whether texts are translated now: the DLL bound and a language held. Otherwise TranslateStr
  // hands back its source widened byte for byte, and callers that have a text of their own in
  // another form use that instead.
  bool Translates() const;
  // A copy of the path last given to LoadLanguage; empty at first.
  std::wstring LanguagePath() const;

  // Translates an English char text into `out`, as string_translation.h describes.
  int TranslateStr(wchar_t* out, int capacity, const char* source, int sourceLength, bool* found,
                   bool check);
  // The same into a char buffer; characters that the default locale lacks are lost.
  int TranslateToBuf(char* out, int capacity, const char* source, int sourceLength);
  // The readers of the loaded language file's header, defined with the language-file readers.
  // The locale number of the language, 0 when none is loaded or it has none.
  int GetLocaleNumber();
  // Whether the language file declares the resource script `rcName` before its header ends.
  // When it does not and `dropWhenMissing` is set, the language is dropped.
  bool HasRcSection(const wchar_t* rcName, bool dropWhenMissing);
  // The translations of "HELP_FILE" and "HELP_FILE_WEB_SITE"; true when the language has them.
  bool GetHelpFile(wchar_t* out, int capacity);
  bool HasHelpWebSite(wchar_t* out, int capacity);
  // The help file beside the language file; true when it exists.
  bool GetHelpFilePath(wchar_t* out, int capacity);

  // Turns the dialog's layout right to left when the language reads so (unless `skipLayout`), then
  // has the DLL translate its texts. kDialogNotTranslated when no language is held.
  int TranslateDialog(HWND window, bool skipLayout);

 private:
  // These run under the lock.
  void ReleaseLanguage();
  template <class Function>
  bool BindExport(Function*& field, const char* name);
  void ClearExports();
  // What Unload and Load do before the DLL is freed.
  void LetGoOfDll();
  template <class Char>
  bool LoadAfresh(SearchOrder searchOrder, const Char* dllPath, const char* exportName,
                  Report report);

  bool rightToLeft = false;
  LanguageHandle language = kNoLanguage;
  cWCStr languagePath;
  VsTranslateStrWFn translateStrW = nullptr;
  VsTryTranslateStrWFn tryTranslateStrW = nullptr;
  VsTranslateDialogWFn translateDialogW = nullptr;
  VsTranslateMenuWFn translateMenuW = nullptr;
  VsResetFn reset = nullptr;
  VsLoadLangFn loadLang = nullptr;
  VsSetDialogLayoutFn setDialogLayout = nullptr;
  VsSetTextDirectionFn setTextDirection = nullptr;
};

// The active translator; null until SetGlobal, and never cleared.
extern std::atomic<cTranslateDll*> g_translator;

// For the module's DllMain when the process ends (DLL_PROCESS_DETACH with a non-null reserved
// argument). The loader may have detached the translation DLL already, so from then on a
// translator that is destroyed calls nothing in it and does not free it.
void NoteProcessExit();

// The maker whose registry keys hold the translation folders.
inline constexpr wchar_t kMakerName[] = L"Quarne";

// The language-file lookup. Paths live in buffers of MAX_PATH characters; a candidate that would
// not fit counts as absent.

// The language file of `fileName` (null: of the product) in the product's translation folder,
// falling back to the family's other products. An empty folder gives an empty path and true.
bool FindLanguageFile(const wchar_t* product, const wchar_t* fileName, wchar_t* out);
// The "TranslationFolder" of the product (null: the host program), ending in a backslash unless
// empty. The user's value counts even when empty; the machine's only when not.
bool GetTranslationFolder(wchar_t* out, const wchar_t* product);
// Reads SOFTWARE\<maker>\<baseName> of the root key (baseName null: the host program's).
bool ReadTranslationFolder(HKEY root, wchar_t* out, const wchar_t* baseName, const wchar_t* maker);
// The name without ".exe" or ".dll"; "TevrinTM" becomes "Tevrin". `buffer` may be `name`.
wchar_t* GetProductBaseName(wchar_t* buffer, const wchar_t* name);
bool IsExePath(const wchar_t* name);
// The name of the first subkey of the maker's key for the user, looked up once. Null whenever
// that lookup failed: an empty name would stand for the maker's own key.
const wchar_t* GetFirstMakerSubkey();
// Reads a value of any type into MAX_PATH characters in the native view. True only when it fits
// with its terminator; the buffer is always terminated.
bool RegReadStringBuf(HKEY root, const wchar_t* subkey, const wchar_t* valueName, wchar_t* out,
                      int capacity);
// The text code page as it would be computed afresh.
UINT ComputeTextCodePage();
// A null or empty text equals only a null or empty one. Otherwise at most `count` characters
// (kWholeText: all) are compared, exact case.
bool StrEqualW(const wchar_t* a, const wchar_t* b, int count);

}  // namespace orvelline
