#include "services/process/command_line.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/fenced_buffer.h"

namespace orvelline {
namespace {

using namespace std::literals;

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
  cWCS line;
  for (const wchar_t* argument : {LR"(C:\a.exe)", LR"(X:\)", LR"(D:\b c)", L""}) {
    AppendArgument(line, argument);
  }
  AppendArgument(line, L"d", Quotes::kAlways);
  EXPECT_STREQ(line.Text(), LR"(C:\a.exe X:\ "D:\b c" "" "d")");
}

TEST(CommandLine, EveryArgumentSurvivesTheSystemsParser) {
  std::mt19937 random(4);
  for (int round = 0; round < 5'000; ++round) {
    const std::wstring argument = RandomText(random, L"a\\\\\"\" \t\n"sv, 8);
    cWCS line(L"program");
    AppendArgument(line, argument.c_str(), round % 2 ? Quotes::kAlways : Quotes::kWhenNeeded);
    AppendArgument(line, L"last");
    int count = 0;
    const LocalHolder<wchar_t*> parsed(CommandLineToArgvW(line.Text(), &count));
    ASSERT_EQ(count, 3) << line.Text();
    ASSERT_EQ(parsed.Get()[1], argument) << line.Text();
  }
}

}  // namespace
}  // namespace orvelline
