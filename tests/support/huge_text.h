// A read-only wide text too long for the library's signed 32-bit byte counts, which takes a
// few megabytes of memory: one block of the letter is mapped over and over behind itself.
#pragma once

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace orvelline {

class HugeText {
  static constexpr size_t kBlockBytes = size_t{1} << 20;
  static constexpr int64_t kBlockUnits = kBlockBytes / sizeof(wchar_t);
  // Blocks enough for 2^30 characters and one more block, whose last unit is the terminator.
  static constexpr size_t kViews =
      static_cast<size_t>((int64_t{INT_MAX} + 1) / 2 / kBlockUnits + 1);

 public:
  // Characters in all, the terminator behind them not counted.
  static constexpr int64_t kLength = static_cast<int64_t>(kViews) * kBlockUnits - 1;

  explicit HugeText(wchar_t letter = L'x') {
    letters = MakeBlock(letter, false);
    end = MakeBlock(letter, true);
    // The range is looked for, let go and filled at once; another thread of the test program
    // could take a part of it in between, and then the next try uses another range.
    for (int attempt = 0; attempt < 8 && !text; ++attempt) {
      void* range = VirtualAlloc(nullptr, kViews * kBlockBytes, MEM_RESERVE, PAGE_NOACCESS);
      if (!range) return;
      VirtualFree(range, 0, MEM_RELEASE);
      auto* at = static_cast<uint8_t*>(range);
      bool whole = true;
      for (size_t i = 0; i < kViews && whole; ++i) {
        views[i] = MapViewOfFileEx(i + 1 < kViews ? letters : end, FILE_MAP_READ, 0, 0, kBlockBytes,
                                   at + i * kBlockBytes);
        whole = views[i] != nullptr;
      }
      if (whole) {
        text = static_cast<const wchar_t*>(range);
      } else {
        UnmapAll();
      }
    }
  }
  HugeText(const HugeText&) = delete;
  HugeText& operator=(const HugeText&) = delete;
  ~HugeText() {
    UnmapAll();
    if (letters) CloseHandle(letters);
    if (end) CloseHandle(end);
  }

  // Null when the address space could not be had.
  const wchar_t* Text() const { return text; }

 private:
  static HANDLE MakeBlock(wchar_t letter, bool terminated) {
    HANDLE section =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockBytes, nullptr);
    if (!section) return nullptr;
    auto* units = static_cast<wchar_t*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
    if (units) {
      std::fill_n(units, kBlockUnits, letter);
      if (terminated) units[kBlockUnits - 1] = L'\0';
      UnmapViewOfFile(units);
    }
    return section;
  }

  void UnmapAll() {
    for (void*& view : views) {
      if (view) UnmapViewOfFile(view);
      view = nullptr;
    }
  }

  HANDLE letters = nullptr;
  HANDLE end = nullptr;
  void* views[kViews] = {};
  const wchar_t* text = nullptr;
};

}  // namespace orvelline
