#pragma once

#include <windows.h>

namespace orvelline {

// Tells the library where its string resources and dialogs are, and what its message boxes are
// called and owned by. It has no lock: fill it before other threads use the library.
class AppContext {
 public:
  // Never throws: the process-wide context is built while the module loads.
  AppContext() noexcept;
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;
  ~AppContext();

  // Never null, and valid until the caption changes.
  const wchar_t* Caption() const { return caption ? caption : L""; }
  void SetCaption(const wchar_t* text);

  HMODULE module = nullptr;
  HMODULE secondModule = nullptr;
  HWND ownerWindow = nullptr;

 private:
  wchar_t* caption;
};

extern AppContext g_appContext;

// Stores each handle that is not null.
void SetAppModule(AppContext& context, HMODULE module, HMODULE secondModule);

}  // namespace orvelline
