#include <gmock/gmock.h>

#include "core/memory/array.h"
#include "core/text/narrow_string.h"
#include "core/text/wide_string.h"
#include "tests/support/heap_watch.h"

namespace orvelline {
namespace {

using testing::Optional;

TEST(Wiping, TheWatchSeesABlockThatWasNotWiped) {
  char* block = _strdup("secret");
  void (*volatile release)(void*) = [](void* freed) { free(freed); };
  EXPECT_THAT(WipedWhenFreed(block, [&] { release(block); }), Optional(false));
}

TEST(Wiping, AWideStringWipesItsWholeBufferWhenItGrowsAndWhenItEnds) {
  std::optional<cWCS> text(std::in_place, L"a secret that is then cut short");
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
  EXPECT_THAT(WipedWhenFreed(array.Items(), [&] { array.Append(secret, 4); }), Optional(true));
  EXPECT_THAT(WipedWhenFreed(array.Items(), [&] { array.Release(); }), Optional(true));
}

}  // namespace
}  // namespace orvelline
