#include <windows.h>

#include <cstdio>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/loaded_module.h"
#include "tests/support/message_boxes.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

// Dismisses every message box that a test did not expect, and fails that test.
class StrayBoxListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { boxes.emplace(); }

  void OnTestEnd(const testing::TestInfo&) override {
    for (const ShownBox& box : boxes->Shown()) {
      ADD_FAILURE() << "unexpected message box: " << testing::PrintToString(box.text);
    }
    boxes.reset();
  }

  std::optional<MessageBoxes> boxes;
};

// Says where a crash or a trap happened, in a form that llvm-symbolizer --relative-address takes.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* crash) {
  const auto* address = static_cast<const char*>(crash->ExceptionRecord->ExceptionAddress);
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, address, &module);
  char name[MAX_PATH] = "";
  GetModuleFileNameA(module, name, MAX_PATH);
  std::printf("crashed with 0x%08lX at %s 0x%tX\n", crash->ExceptionRecord->ExceptionCode, name,
              address - reinterpret_cast<const char*>(module));
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace
}  // namespace orvelline

int main(int argc, char** argv) {
  using namespace orvelline;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrash);
  testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view kModuleOption = "--module=";
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with(kModuleOption)) {
      LoadedModule::Select(FromUtf8(argv[i] + kModuleOption.size()));
    }
  }
  testing::UnitTest::GetInstance()->listeners().Append(new StrayBoxListener);
  return RUN_ALL_TESTS();
}
