/*
 * Checks that the strings, arrays and buffers of the core overwrite their memory before they give
 * it back, both when they outgrow a block and when they end. Each check takes the address of a
 * live block, then runs the step that should free it under a watch on the matching release: free,
 * GlobalFree or VirtualFree. The address is read anew for each check, since growing moves the
 * block. An optimiser may drop writes to memory that is about to be freed, which is why this
 * matters in optimised code.
 */
#include <gmock/gmock.h>

#include "core/memory/array.h"
#include "core/memory/mem_buffer.h"
#include "core/memory/secure_alloc.h"
#include "core/memory/zero_buffer.h"
#include "core/text/narrow_string.h"
#include "core/text/string_array.h"
#include "core/text/text_forms.h"
#include "core/text/wide_string.h"
#include "tests/support/heap_watch.h"

namespace orvelline {
namespace {

using testing::Optional;

// The control: a block freed with its text intact must be reported as not wiped.
TEST(Wiping, TheWatchSeesABlockThatWasNotWiped) {
  char* block = _strdup("secret");
  // A call through a volatile pointer has to be made as written, so the compiler cannot pair the
  // free with the allocation and drop both.
  void (*volatile release)(void*) = [](void* freed) { free(freed); };
  EXPECT_THAT(WipedWhenFreed(block, [&] { release(block); }), Optional(false));
}

TEST(Wiping, AWideStringWipesItsWholeBufferWhenItGrowsAndWhenItEnds) {
  // Held in an optional so that reset() runs the destructor inside the watched step.
  std::optional<cWCS> text(std::in_place, L"a secret that is then cut short");
  // Just one character still counts as text, so a wipe that went by the length would miss the rest
  // of the secret.
  text->SetLength(1);
  EXPECT_THAT(WipedWhenFreed(text->Text(), [&] { text->SetLength(3000); }), Optional(true));
  EXPECT_THAT(WipedWhenFreed(text->Text(), [&] { text.reset(); }), Optional(true));
}

TEST(Wiping, ANarrowStringWipesItsWholeBufferWhenItGrowsAndWhenItEnds) {
  std::optional<cMbs> text(std::in_place, "a secret that is then cut short");
  text->SetLength(1);
  EXPECT_THAT(WipedWhenFreed(text->Text(), [&] { text->SetLength(5000); }), Optional(true));
  EXPECT_THAT(WipedWhenFreed(text->Text(), [&] { text.reset(); }), Optional(true));
}

TEST(Wiping, AnArrayWipesTheBlockThatItOutgrows) {
  U32Array array;
  const uint32_t secret[] = {1, 2, 3, 4};
  array.Append(secret, 4);
  // The second four items must not fit beside the first, or no old block would be freed.
  EXPECT_THAT(WipedWhenFreed(array.Items(), [&] { array.Append(secret, 4); }), Optional(true));
  EXPECT_THAT(WipedWhenFreed(array.Items(), [&] { array.Release(); }), Optional(true));
}

TEST(Wiping, AByteBufferWipesTheBlockThatItOutgrowsAndTheOneItEndsWith) {
  std::optional<cMemBuffer> buffer(std::in_place);
  buffer->Assign("a secret", 8);
  EXPECT_THAT(WipedWhenGlobalFreed(buffer->Data(), [&] { buffer->Append("more", 4); }),
              Optional(true));
  // Of the 12 bytes held, 3 stay in use; the wipe at the end must not stop there.
  buffer->Resize(3);
  EXPECT_THAT(WipedWhenGlobalFreed(buffer->Data(), [&] { buffer.reset(); }), Optional(true));
}

TEST(Wiping, AZeroBufferWipesItsBlockOnTheHeapAndInVirtualMemory) {
  cZeroBuffer bytes;
  char* block = reinterpret_cast<char*>(bytes.Reserve(16));
  strcpy_s(block, 16, "a secret");
  EXPECT_THAT(WipedWhenFreed(block, [&] { bytes.Reserve(32); }), Optional(true));

  cZeroBuffer wide;
  // Set before the first reservation, so that the block comes from virtual memory and goes back to
  // it.
  wide.useVirtualAlloc = 1;
  wchar_t* text = wide.ReserveW(8);
  wcscpy_s(text, 8, L"secret");
  EXPECT_THAT(WipedWhenVirtualFreed(text, [&] { wide.ReleaseW(); }), Optional(true));

  std::optional<cZeroBuffer> ending(std::in_place);
  text = ending->ReserveW(20000);
  // Filled to the last character, so that a wipe of any smaller part shows.
  std::fill_n(text, 20000, L'x');
  EXPECT_THAT(WipedWhenFreed(text, [&] { ending.reset(); }), Optional(true));
}

TEST(Wiping, ASecureBlockIsWipedWithItsHeader) {
  char* secret = static_cast<char*>(SecureAlloc(100));
  std::fill_n(secret, 100, 'x');
  void* start = nullptr;
  // The caller's pointer lies behind the header, while the watch needs the address that is really
  // freed.
  SecureBlockInfo(secret, &start);
  EXPECT_THAT(WipedWhenFreed(start, [&] { SecureFree(secret); }), Optional(true));
}

TEST(Wiping, AStringArrayWipesTheItemsItLetsGo) {
  cStringArrayT list;
  const std::string lines = "a secret line\n";
  list.LoadLines(lines.data(), lines.size());
  list.Add(L"another");
  EXPECT_THAT(WipedWhenFreed(list[0], [&] { list.RemoveAt(0); }), Optional(true));
  // Item 0 is now "another", so this watches a second block.
  EXPECT_THAT(WipedWhenFreed(list[0], [&] { list.RemoveAll(); }), Optional(true));
}

TEST(Wiping, TheTextFormsWipeEveryBlockTheyGiveUp) {
  std::optional<cTextForms> forms(std::in_place);
  forms->SetNarrow("a secret", -1);
  EXPECT_THAT(WipedWhenGlobalFreed(forms->Narrow(), [&] { forms->SetNarrow("another", -1); }),
              Optional(true));
  forms->BuildBigEndian();
  // The narrow form is freed here too, but the watch follows the big-endian block.
  EXPECT_THAT(WipedWhenGlobalFreed(forms->BigEndian(), [&] { forms.reset(); }), Optional(true));
}

}  // namespace
}  // namespace orvelline
