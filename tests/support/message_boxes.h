#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace orvelline {

struct ShownBox {
  std::wstring caption;
  std::wstring text;
  HWND owner;
};

// Records the real message boxes of the calling thread and dismisses them. Of several that live
// at once, the youngest gets the box.
class MessageBoxes {
 public:
  MessageBoxes();
  MessageBoxes(const MessageBoxes&) = delete;
  MessageBoxes& operator=(const MessageBoxes&) = delete;
  ~MessageBoxes();

  const std::vector<ShownBox>& Shown() const { return shown; }
  std::vector<std::wstring> Texts() const;

 private:
  static LRESULT CALLBACK OnMessageHandled(int code, WPARAM wParam, LPARAM lParam);

  MessageBoxes* outer;
  HHOOK hook;
  std::vector<ShownBox> shown;
};

// The whole text of a window or control.
std::wstring TextOf(HWND window);

}  // namespace orvelline
