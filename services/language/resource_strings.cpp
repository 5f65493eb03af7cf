#include "services/language/resource_strings.h"

#include <algorithm>
#include <cstdarg>

#include "core/memory/array.h"
#include "core/memory/zero_buffer.h"
#include "core/text/bounded_text.h"
#include "core/text/format.h"
#include "core/text/narrow_string.h"
#include "services/language/translator.h"
#include "services/ui/window_controls.h"

namespace orvelline {
namespace {

constexpr int kKeySize = 2048;
constexpr int kStringSize = 4096;
constexpr int kAllocSize = 512;
constexpr int kBoxTextSize = 520;
constexpr int kCaptionSize = MAX_PATH;
constexpr wchar_t kNoText[] = L"<NULL>";

// The string as the translation key: the count of LoadStringA and a terminator, and for a list of
// strings a second zero. 0 when the string is missing.
int ReadKey(HMODULE module, UINT id, char (&key)[kKeySize]) {
  const int count = LoadStringA(module, id, key, kKeySize);
  if (count <= 0) return 0;
  int length = std::min(count, kKeySize - 1);
  key[length++] = 0;
  const bool isList = StrLenBoundedA(key, count) < count;
  if (isList && length < kKeySize && key[length - 2] != 0) key[length++] = 0;
  return length;
}

// The translator, when it holds a language. One without hands back the key widened byte for
// byte, its first string only: the module's own wide text keeps the list and the characters.
cTranslateDll* ActiveLanguage() {
  cTranslateDll* translator = g_translator;
  return translator && translator->Translates() ? translator : nullptr;
}

// Converts into a char buffer with the text code page, cut to the capacity.
int ToCharBuffer(const wchar_t* text, char* out, int capacity) {
  if (!out || capacity < 1) return 0;
  const cMbs narrow(text, kWholeText, TextList::kSingle);
  StrCopyA(out, narrow.Text(), capacity, Terminator::kForce);
  return StrLenA(out);
}

}  // namespace

int LoadResString(HMODULE module, UINT id, wchar_t* out, int capacity, Translate translate,
                  CheckPlaceholders check) {
  // With a capacity of 0, LoadStringW would store a pointer into the buffer.
  if (!out || capacity < 1) return 0;
  cTranslateDll* translator = translate == Translate::kYes ? ActiveLanguage() : nullptr;
  if (translator) {
    char key[kKeySize] = {};
    const int keyLength = ReadKey(module, id, key);
    if (keyLength == 0) {
      out[0] = 0;
    } else {
      bool found = false;
      const int result = translator->TranslateStr(out, capacity, key, keyLength, &found,
                                                  check == CheckPlaceholders::kYes);
      // A result below 0 is the DLL's failure: the module's own text takes over.
      if (result > 0) return result;
    }
  }
  const int count = LoadStringW(module, id, out, capacity);
  if (count <= 0) return count;
  if (StrLenBoundedW(out, count) < count && count + 1 < capacity) {
    out[count + 1] = 0;
    return count + 1;
  }
  return count;
}

const wchar_t* LoadResStringFrom(cWCS& out, HMODULE module, UINT id, Translate translate,
                                 CheckPlaceholders check) {
  const int count = out.SetLength(kStringSize)
                        ? LoadResString(module, id, out.Data(), kStringSize, translate, check)
                        : 0;
  if (count <= 0) {
    out.Assign(kNoText);
    return out.Text();
  }
  // A single text's count may include its terminator; a list keeps its zeros.
  const int first = StrLenBoundedW(out.Data(), count);
  out.SetLength(first >= count - 1 ? first : count);
  return out.Text();
}

const wchar_t* LoadResStringWCS(cWCS& out, UINT id, Translate translate, CheckPlaceholders check) {
  return LoadResStringFrom(out, g_appContext.module, id, translate, check);
}

int LoadResStringA(HMODULE module, UINT id, char* out, int capacity) {
  if (!out || capacity < 1) return 0;
  const auto errorText = [&](int code, UINT value) {
    cWCS work;
    const bool room = work.SetLength(capacity) != 0;
    return ToCharBuffer(
        ResStringErrorText(room ? code : kResStringNoMemory, work.Data(), capacity, value), out,
        capacity);
  };
  if (!module) return errorText(kResStringNoModule, 0);
  if (cTranslateDll* translator = ActiveLanguage()) {
    char key[kKeySize] = {};
    if (const int keyLength = ReadKey(module, id, key)) {
      const int result = translator->TranslateToBuf(out, capacity, key, keyLength);
      if (result > 0) return result;
    }
  }
  const int count = LoadStringA(module, id, out, capacity);
  if (count > 0) return count;
  return errorText(kResStringMissing, id);
}

wchar_t* LoadStringAlloc(HMODULE module, UINT id) {
  wchar_t buffer[kAllocSize] = {};
  const int count = std::min(
      LoadResString(module, id, buffer, kAllocSize, Translate::kYes, CheckPlaceholders::kYes),
      kAllocSize);
  if (count < 0) return nullptr;
  wchar_t* copy = AllocElements<wchar_t>(count + 1, Fill::kZeros);
  if (copy) std::copy_n(buffer, count, copy);
  return copy;
}

const wchar_t* FormatResString(cWCS& out, HMODULE module, UINT id, ...) {
  cWCStr format;
  LoadResStringFrom(format, module, id, Translate::kYes, CheckPlaceholders::kYes);
  cZeroBuffer work;
  wchar_t* formatted = work.ReserveW(kStringSize);
  if (!formatted) return kNoText;
  va_list arguments;
  va_start(arguments, id);
  FormatV(formatted, kStringSize, arguments, format.Text());
  va_end(arguments);
  out.Assign(formatted);
  return out.Text();
}

const wchar_t* ResStringErrorText(int code, wchar_t* buffer, int capacity, UINT value) {
  if (code == kResStringNoMemory) return L"Error: Memory allocating";
  if (!buffer || capacity < 1) return L"Error: Invalid parameters";
  switch (code) {
    case kResStringMissing:
      return FormatBuf(buffer, capacity, L"Error: Resource string 0x%04X is not found", value);
    case kResStringNoModule:
      return FormatBuf(buffer, capacity, L"Error: Invalid resource instance 0x%04X", value);
    default:
      return FormatBuf(buffer, capacity, L"Error: %d\tValue: 0x%04X", code, value);
  }
}

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
  cTranslateDll* translator = g_translator;
  if (translator && translator->getLastError() == CDll::kBound && translator->IsRightToLeft()) {
    style |= MB_RIGHT | MB_RTLREADING;
  }
  if (owner && !IsWindow(owner)) owner = GetDesktopWindow();
  return MessageBoxW(owner, text, caption, style);
}

int MsgBox(HWND owner, const wchar_t* text, UINT style, const wchar_t* caption) {
  wchar_t title[kCaptionSize] = L"Attention!";
  if (!caption) {
    if (owner) WindowGetText(owner, title, kCaptionSize);
    caption = title;
  }
  return ShowMessageBox(owner, text, caption, style);
}

int MsgBoxRes(HMODULE module, HWND owner, UINT id, UINT style, const wchar_t* caption) {
  wchar_t text[kBoxTextSize] = {};
  if (LoadResString(module, id, text, kBoxTextSize, Translate::kYes, CheckPlaceholders::kYes) <=
      0) {
    return ShowMessageBox(owner, ResStringErrorText(kResStringMissing, text, kBoxTextSize, id),
                          L"DlgMessageBox", MB_ICONERROR);
  }
  return MsgBox(owner, text, style, caption);
}

int MsgBoxResA(HMODULE module, HWND owner, UINT id, UINT style, const char* caption) {
  const cWCSFromMbs wideCaption(caption ? caption : "");
  return MsgBoxRes(module, owner, id, style, caption ? wideCaption.Text() : nullptr);
}

int MsgBoxA(HWND owner, const char* text, UINT style, const char* caption) {
  char title[kCaptionSize] = "";
  if (!caption) {
    GetWindowTextA(owner, title, kCaptionSize);
    caption = title;
  }
  return MessageBoxA(owner, text, caption, style);
}

void InitAppContext(AppContext& context, HMODULE module, HWND owner, UINT captionId) {
  SetAppModule(context, module, nullptr);
  context.ownerWindow = owner;
  cWCStr caption;
  if (captionId != 0) {
    LoadResStringFrom(caption, context.module, captionId, Translate::kYes, CheckPlaceholders::kYes);
  } else if (owner) {
    GetWindowTextWCS(caption, owner);
  }
  context.SetCaption(caption.Text());
}

const wchar_t* SetCaptionFromWindow(HWND window) {
  HWND titled = GetParent(window);
  if (!titled) titled = window;
  cWCStr title;
  GetWindowTextWCS(title, titled);
  if (title.IsEmpty()) return nullptr;
  g_appContext.SetCaption(title.Text());
  return g_appContext.Caption();
}

}  // namespace orvelline
