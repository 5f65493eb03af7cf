// Input for a parser, placed so that the first access beyond its end crashes the test.
#pragma once

#include <windows.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace orvelline {

class FencedBuffer {
 public:
  FencedBuffer()
      : base(static_cast<char*>(VirtualAlloc(nullptr, 2 * kRoom, MEM_RESERVE, PAGE_NOACCESS))) {
    VirtualAlloc(base, kRoom, MEM_COMMIT, PAGE_READWRITE);
  }
  FencedBuffer(const FencedBuffer&) = delete;
  FencedBuffer& operator=(const FencedBuffer&) = delete;
  ~FencedBuffer() { VirtualFree(base, 0, MEM_RELEASE); }

  // Room for `count` elements, right before a no-access page.
  template <class T>
  std::span<T> Room(size_t count) {
    return {reinterpret_cast<T*>(base + kRoom) - count, count};
  }

  // A copy of the elements there, without a terminator.
  template <class Range>
  auto Place(const Range& elements) {
    const auto room = Room<std::ranges::range_value_t<Range>>(std::size(elements));
    std::ranges::copy(elements, room.begin());
    return room;
  }

  // The same with the text's terminator as the last element.
  template <class Char>
  Char* PlaceText(const std::basic_string<Char>& text) {
    return Place(std::span(text.c_str(), text.size() + 1)).data();
  }

 private:
  static constexpr size_t kRoom = 1 << 20;
  char* base;
};

// Up to `maxLength` characters drawn from `alphabet`.
template <class Char>
std::basic_string<Char> RandomText(std::mt19937& random, std::basic_string_view<Char> alphabet,
                                   size_t maxLength) {
  std::basic_string<Char> text(random() % (maxLength + 1), Char{});
  for (Char& c : text) c = alphabet[random() % alphabet.size()];
  return text;
}

}  // namespace orvelline
