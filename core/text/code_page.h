// The one code page in which the process reads and writes char text.
#pragma once

#include <windows.h>

namespace orvelline {

// As a code page: whatever GetTextCodePage answers.
inline constexpr UINT kTextCodePage = static_cast<UINT>(-1);

// The Windows version as the system reports it to this process.
struct OsVersionInfo {
  // The record of the process, read once.
  static const OsVersionInfo& Get();

  OsVersionInfo() { Init(); }
  void Init();

  // The ANSI code page on Windows 95 and 98, which lack UTF-8; UTF-8 everywhere else.
  UINT TextCodePage() const;

  OSVERSIONINFOA version{};
  bool isNT = false;
  bool isXPOrLater = false;
  bool isMajor7OrLater = false;
};

// Windows 95, 98 and ME, for which GetVersion sets its top bit. Asked afresh at every call.
bool IsWindows9xFamily();

UINT GetTextCodePage();
inline constexpr auto& GetCodePage = GetTextCodePage;

// `codePage` itself, or the text code page for kTextCodePage.
inline UINT ResolveCodePage(UINT codePage) {
  return codePage == kTextCodePage ? GetTextCodePage() : codePage;
}

}  // namespace orvelline
