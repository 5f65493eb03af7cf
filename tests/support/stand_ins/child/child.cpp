// Does what its arguments say, in order, and ends with the last exit code asked for:
//
//   exit:N         the exit code
//   sleep:MS       sleeps
//   threads:N      runs with N threads in all until it ends
//   echo           writes its command line, then all of its standard input, to standard output
//   signal:H       sets the event whose handle is H (hexadecimal), if it inherited one by that
//   value window:TITLE   shows a window of the class "OrvellineChild" and runs until it is
//   destroyed lateclose:MS   the window then closes MS milliseconds after it is asked to wait runs
//   until it is ended
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string_view>

namespace {

DWORD g_closeDelay = 0;
bool g_destroyed = false;

DWORD WINAPI SleepForever(void*) {
  Sleep(INFINITE);
  return 0;
}

void WriteOut(const void* bytes, DWORD size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size, &written, nullptr);
}

void Echo() {
  const wchar_t* line = GetCommandLineW();
  WriteOut(line, static_cast<DWORD>(wcslen(line) * sizeof(wchar_t)));
  WriteOut(L"\n", sizeof(wchar_t));
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read) {
    WriteOut(buffer, read);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      if (g_closeDelay) {
        SetTimer(window, 1, g_closeDelay, nullptr);
        return 0;
      }
      break;
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      g_destroyed = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void ShowWindowUntilClosed(const wchar_t* title) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"OrvellineChild";
  RegisterClassW(&windowClass);
  CreateWindowExW(0, windowClass.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                  100, nullptr, nullptr, windowClass.hInstance, nullptr);
  // Only the window's end ends the loop: a WM_QUIT that another program posts is ignored.
  MSG message;
  while (!g_destroyed && GetMessageW(&message, nullptr, 0, 0) >= 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int exitCode = 0;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument = argv[i];
    const size_t colon = argument.find(L':');
    const std::wstring_view word = argument.substr(0, colon);
    const wchar_t* value = colon == argument.npos ? L"" : argv[i] + colon + 1;
    if (word == L"exit") {
      exitCode = _wtoi(value);
    } else if (word == L"sleep") {
      Sleep(static_cast<DWORD>(_wtoi(value)));
    } else if (word == L"threads") {
      for (int n = _wtoi(value); n > 1; --n)
        CloseHandle(CreateThread(nullptr, 0, SleepForever, nullptr, 0, nullptr));
    } else if (word == L"echo") {
      Echo();
    } else if (word == L"signal") {
      SetEvent(reinterpret_cast<HANDLE>(std::wcstoull(value, nullptr, 16)));
    } else if (word == L"lateclose") {
      g_closeDelay = static_cast<DWORD>(_wtoi(value));
    } else if (word == L"window") {
      ShowWindowUntilClosed(value);
    } else if (word == L"wait") {
      Sleep(INFINITE);
    }
  }
  return exitCode;
}
