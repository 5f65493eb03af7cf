#include "core/text/format.h"

#include <string>

#include <gmock/gmock.h>

#include "core/text/wide_string.h"
#include "tests/support/fenced_buffer.h"
#include "tests/support/heap_watch.h"

namespace orvelline {
namespace {

using namespace std::literals;
using enum FormatArgument;

template <class... Arguments>
std::wstring Formatted(const wchar_t* format, Arguments... arguments) {
  return cWCSF().Format(format, arguments...);
}

std::vector<FormatArgument> ArgumentsOf(const wchar_t* format, size_t most = 9) {
  std::vector<FormatArgument> kinds;
  FormatArgumentWalker walker(format);
  for (auto kind = walker.Next(); kind != kNone && kinds.size() < most; kind = walker.Next()) {
    kinds.push_back(kind);
  }
  return kinds;
}

TEST(Format, ResolvesReferencesAmongTheTextArguments) {
  EXPECT_EQ(Formatted(L"%2 and %1%1", L"a", L"b"), L"b and aa");
  EXPECT_EQ(Formatted(L"%s then %1", L"x"), L"x then x");
  EXPECT_EQ(Formatted(L"%d %1", 5, L"a"), L"5 a");
  EXPECT_EQ(Formatted(L"%1 %2s", L"a", L"b"), L"a bs");
  EXPECT_EQ(Formatted(L"%s %1", nullptr), L"NULL <Null>");
  EXPECT_EQ(Formatted(L"ends%0 here"), L"ends");
}

TEST(Format, PadsButNeverCutsAText) {
  EXPECT_EQ(Formatted(L"%5s|%-5s|%1s|%600s", L"ab", L"ab", L"abc", L"d"), L"   ab|ab   |abc|d");
  EXPECT_EQ(Formatted(L"%P|%P|%P|%P", 3, 0, 512, -1), L"   ||'Invalid value'|'Invalid value'");
}

TEST(Format, HandsNumbersToTheRuntime) {
  EXPECT_EQ(Formatted(L"%d %I64d %.2f %04X %-3u| %c 100%%", -1, INT64_MIN, 1.5, 0xAB, 7, L'\u0416'),
            L"-1 -9223372036854775808 1.50 00AB 7  | \u0416 100%");
  EXPECT_EQ(Formatted(L"%+05d %Id %hd", 7, -1, 0x10001), L"+0007 -1 1");
  EXPECT_EQ(Formatted(L"%p", reinterpret_cast<void*>(0xAB)), L"0x00000000000000AB");
}

TEST(Format, WritesOutWhatTheRuntimeMustNotSee) {
  for (const wchar_t* format : {L"%Z", L"%*d", L"%y", L"%"}) {
    EXPECT_EQ(Formatted(format, 1), format);
  }
  const std::wstring overlong = L"%." + std::wstring(100, L'1') + L"d";
  EXPECT_EQ(Formatted(overlong.c_str()), overlong);
}

TEST(Format, TakesOnePointerForEveryTextOrPointerConversion) {
  // Read as UTF-16, the three bytes and their terminator run into the page behind them.
  FencedBuffer fenced;
  const char* narrow = fenced.PlaceText(std::string("nar"));
  wchar_t buffer[32];
  EXPECT_STREQ(FormatBuf(buffer, 32, L"%5hs|%s", narrow, L"wide"), L"  nar|wide");

  const auto* pointer = reinterpret_cast<const wchar_t*>(0xAB);
  EXPECT_EQ(Formatted(L"%ls|%S|%hS|%lS|%-4hs|%3ls|%-05S|", L"w", "n", "n", L"w", "n", L"w", "n"),
            L"w|n|n|w|n   |  w|n    |");
  EXPECT_EQ(Formatted(L"%3hp %lp %.8p|%d", pointer, pointer, pointer, 7),
            L"0x00000000000000AB 0x00000000000000AB 0x00000000000000AB|7");
  // A count is never written, and a text that the engine does not format is not read.
  EXPECT_EQ(Formatted(L"%n %5n %.3s %+s %5I64s|%d", pointer, pointer, pointer, pointer, pointer, 7),
            L"%n %5n %.3s %+s %5I64s|7");
  EXPECT_EQ(Formatted(L"%hs|%hs", reinterpret_cast<const char*>(u8"\u00e9"), nullptr),
            L"\u00e9|NULL");
  // A char text is not among the texts that a reference names.
  EXPECT_EQ(Formatted(L"%hs %s %2 %1", "n", L"a", L"b"), L"n a b a");
}

TEST(Format, CutsAnExtravagantWidthOrPrecision) {
  EXPECT_EQ(Formatted(L"%99999999999d|%d", 1, 2), std::wstring(511, L' ') + L"|2");
  EXPECT_EQ(Formatted(L"%.2000000000f", 0.5), L"0.5" + std::wstring(508, L'0'));
  EXPECT_EQ(Formatted(L"%-99999c|", L'\u0416'), L"\u0416" + std::wstring(510, L' ') + L"|");
}

TEST(Format, StopsAtTheEndOfTheBufferAndAtAStrayMinus) {
  wchar_t buffer[10] = L"untouched";
  EXPECT_STREQ(FormatBuf(buffer, 0, L"x"), L"untouched");
  EXPECT_STREQ(FormatBuf(buffer, 10, L"01234%s", L"56789"), L"012345678");
  EXPECT_EQ(FormatBuf(buffer, 10, L"ab%-x"), nullptr);
  EXPECT_STREQ(buffer, L"ab");
  const std::wstring large(5000, L'x');
  EXPECT_EQ(Formatted(large.c_str()).size(), 4089u);
  EXPECT_EQ(wcslen(cWCStr().Format(large.c_str())), 4095u);
}

TEST(Format, WithoutMemoryTextsStillWorkAndReferencesFail) {
  wchar_t plain[8], referenced[8];
  const wchar_t* result = referenced;
  {
    const auto exhausted = ExhaustHeap(ThisProgram());
    FormatBuf(plain, 8, L"%s%s", L"a", L"b");
    result = FormatBuf(referenced, 8, L"%s%1", L"a");
  }
  EXPECT_STREQ(plain, L"ab");
  EXPECT_EQ(result, nullptr);
}

TEST(Format, AStringMayBeItsOwnArgument) {
  cWCSF text(L"<%s>");
  EXPECT_STREQ(text.Format(text.Text(), text.Text()), L"<<%s>>");
  EXPECT_STREQ(text.AppendFormat(L"%s", text.Text()), L"<<%s>><<%s>>");
}

TEST(Format, DescribesSystemErrors) {
  cWCS text;
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(std::wstring(text.SetSystemMessage()).ends_with(L"denied. (0x5)")) << text.Text();
  EXPECT_STREQ(text.SetSystemMessage(0xABCDE),
               L"FormatMessage error 317, Original error 703710 (0xABCDE)");
}

TEST(Format, TellsWhichArgumentsAFormatTakes) {
  EXPECT_THAT(ArgumentsOf(L"%d %s %3 %1 %I64x %e %p %P %n %%"),
              testing::ElementsAre(kInt32, kText, kText, kText, kInt64, kDouble, kPointer, kInt32,
                                   kPointer));
  EXPECT_THAT(ArgumentsOf(L"%hs %ls %5hs %S %3hp %n %.3s %2"),
              testing::ElementsAre(kNarrowText, kText, kNarrowText, kNarrowText, kPointer, kPointer,
                                   kPointer, kText));
  EXPECT_THAT(ArgumentsOf(L"%99999999999"), testing::SizeIs(9));
}

TEST(Format, SurvivesRandomFormats) {
  std::mt19937 random(3);
  FencedBuffer input, output;
  int formatted = 0;
  for (int round = 0; round < 20'000; ++round) {
    const wchar_t* format =
        input.PlaceText(RandomText(random, L"%%%%-+#0129.I64lhdxsSnpPfcy"sv, 12));
    if (ArgumentsOf(format).size() > 4) continue;
    const auto out = output.Room<wchar_t>(1 + random() % 40);
    const wchar_t* text = L"text";  // Its bits also pass for any number.
    FormatBuf(out.data(), static_cast<int>(out.size()), format, text, text, text, text);
    ASSERT_THAT(out, testing::Contains(0)) << format;
    ++formatted;
  }
  EXPECT_GT(formatted, 15'000);
}

}  // namespace
}  // namespace orvelline
