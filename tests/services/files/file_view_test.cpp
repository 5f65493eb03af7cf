#include "services/files/file_view.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/system/app_context.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using State = cFileView::State;

std::vector<std::string> CharLines(cStringFile& text) {
  std::vector<std::string> lines;
  cMbs line;
  while (text.ReadLineA(line)) lines.emplace_back(line.View());
  return lines;
}

std::vector<std::wstring> Lines(cStringFile& text) {
  std::vector<std::wstring> lines;
  cWCS line;
  while (text.ReadLine(line)) lines.emplace_back(line.View());
  return lines;
}

TEST(FileView, EmptyFileIsReadyWithNothingToRead) {
  const ScratchFolder scratch;
  cStringFile text(scratch.File(L"empty.txt").c_str());
  EXPECT_EQ(text.GetState(), State::kReady);
  EXPECT_EQ(text.View(), nullptr);
  EXPECT_EQ(text.Data(), nullptr);
  EXPECT_TRUE(CharLines(text).empty());
  EXPECT_FALSE(text.ReportOpenError(true));
}

TEST(FileView, MissingFileIsNotOpenedForReading) {
  const ScratchFolder scratch;
  const std::wstring missing = scratch.Path(L"missing.txt");
  int opened = 0;
  const auto patch = PATCH_IMPORT(
      ThisProgram(), CreateFileW,
      [&](const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
          DWORD disposition, DWORD flags, HANDLE templateFile) {
        if (path == missing) ++opened;
        return REAL(CreateFileW)(path, access, share, security, disposition, flags, templateFile);
      });
  cStringFile text(missing.c_str());
  EXPECT_EQ(text.GetState(), State::kClosed);
  EXPECT_EQ(text.LastError(), DWORD{ERROR_FILE_NOT_FOUND});
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(CharLines(text).empty());
}

TEST(FileView, FileThatAnotherWritesIsStillRead) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"busy.txt", "first\r\nsecond\r\n");
  const HandleHolder writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  cStringFile text(path.c_str());
  EXPECT_EQ(text.GetState(), State::kReady);
  EXPECT_EQ(CharLines(text), (std::vector<std::string>{"first", "second"}));
}

TEST(FileView, WindowsOverlapByOneWindow) {
  const ScratchFolder scratch;
  std::string bytes(200'000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const std::wstring path = scratch.File(L"large.bin", bytes);

  cFileView file;
  file.SetWindowSize(1);
  ASSERT_TRUE(file.OpenAndMap(path.c_str(), true));
  EXPECT_EQ(file.WindowSize(), 65'536u);
  std::vector<std::pair<uint64_t, uint64_t>> views;
  do {
    views.emplace_back(file.ViewOffset(), file.ViewSize());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(file.View()), file.ViewSize()),
              std::string_view(bytes).substr(file.ViewOffset(), file.ViewSize()));
  } while (file.MapNextWindow());
  EXPECT_EQ(views, (std::vector<std::pair<uint64_t, uint64_t>>{
                       {0, 131'072}, {65'536, 131'072}, {131'072, 68'928}}));

  // Without a window the whole file is one view, which stays.
  file.Close();
  ASSERT_TRUE(file.OpenAndMap(path.c_str(), true));
  EXPECT_EQ(file.ViewSize(), bytes.size());
  EXPECT_TRUE(file.MapNextWindow());
  EXPECT_EQ(file.ViewOffset(), 0u);
}

// The lines of a text file of several windows, with a key on its first line and a section near
// its end, in each encoding that a windowed read must slide through.
struct WindowedText {
  std::vector<std::wstring> lines;
  struct File {
    const wchar_t* name;
    std::string bytes;
    bool eightBit;
  };
  std::vector<File> files;
};

const WindowedText& LargeTexts() {
  static const WindowedText text = [] {
    WindowedText made;
    made.lines = {L"key = first line"};
    for (int i = 0; made.lines.size() < 6'000; ++i) {
      if (i == 5'900)
        made.lines.insert(made.lines.end(), {L"[far]", L"key = far value", L"far = 1"});
      made.lines.push_back(L"line " + std::to_wstring(i) + std::wstring(i % 97, L'.'));
    }
    std::wstring joined;
    for (size_t i = 0; i < made.lines.size(); ++i)
      joined += made.lines[i] + (i % 2 ? L"\n" : L"\r\n");
    std::string bigEndian = Utf16Bytes(joined);
    for (size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
    made.files = {
        {L"ansi.txt", ToUtf8(joined), true},
        {L"utf8.txt", "\xEF\xBB\xBF" + ToUtf8(joined), true},
        {L"utf16.txt", "\xFF\xFE" + Utf16Bytes(joined), false},
        {L"utf16be.txt", "\xFE\xFF" + bigEndian, false},
    };
    return made;
  }();
  return text;
}

TEST(FileView, WindowedTextReadsEveryLineWhole) {
  const ScratchFolder scratch;
  const WindowedText& text = LargeTexts();
  for (const auto& file : text.files) {
    SCOPED_TRACE(file.name);
    ASSERT_GT(file.bytes.size(), 4 * 65'536u);
    cStringFile windowed(scratch.File(file.name, file.bytes).c_str(), 1);
    ASSERT_EQ(windowed.GetState(), State::kReady);
    EXPECT_EQ(Lines(windowed), text.lines);
  }
}

TEST(FileView, WholeTextLookupsSeeTheWholeFileAndReadingGoesOnWhereItStood) {
  const ScratchFolder scratch;
  const WindowedText& text = LargeTexts();
  const size_t count = text.lines.size();
  for (const auto& file : text.files) {
    const std::wstring path = scratch.File(file.name, file.bytes);
    // In the first view, in one that lies in the middle, and in the last.
    for (const size_t before : {size_t{10}, count / 2, count - 5}) {
      SCOPED_TRACE(testing::Message() << file.name << " after " << before << " lines");
      cStringFile windowed(path.c_str(), 1);
      cWCS line;
      for (size_t i = 0; i < before; ++i) ASSERT_TRUE(windowed.ReadLine(line));
      if (before > 10) EXPECT_GT(windowed.ViewOffset(), 0u);
      size_t next = before;
      // Reads the next line and tells whether it is the one that follows.
      const auto readsOn = [&] {
        const std::wstring& expected = text.lines[next++];
        if (!windowed.ReadLine(line)) {
          ADD_FAILURE() << "no line where " << testing::PrintToString(expected) << " should be";
          return false;
        }
        EXPECT_EQ(line.View(), expected);
        return line.View() == expected;
      };

      EXPECT_EQ(windowed.CountLines(), static_cast<int>(count));
      readsOn();
      wchar_t value[32] = L"";
      EXPECT_TRUE(windowed.GetKeyValueW(value, 32, L"far = ", true));
      EXPECT_STREQ(value, L"1");
      readsOn();
      EXPECT_TRUE(windowed.GetKeyValueW(value, 32, L"key = ", true));
      EXPECT_STREQ(value, L"first line");
      readsOn();
      uint32_t capacity = 32;
      EXPECT_TRUE(windowed.GetIniValue(value, &capacity, L"far", L"key"));
      EXPECT_STREQ(value, L"far value");
      cWCS found;
      EXPECT_TRUE(windowed.GetKeyValueStr(found, L"[fa", true));
      EXPECT_EQ(found.View(), L"r]");
      if (file.eightBit) {
        char bytes[32] = "";
        EXPECT_TRUE(windowed.GetKeyValueA(bytes, 32, "far = ", true));
        EXPECT_STREQ(bytes, "1");
      }
      readsOn();
      while (next < count && readsOn()) continue;
      EXPECT_FALSE(windowed.ReadLine(line));
    }
  }
}

TEST(FileView, ALookupThatCannotMapTheFirstWindowFindsNothingAndReadingGoesOn) {
  const ScratchFolder scratch;
  const WindowedText& text = LargeTexts();
  cStringFile windowed(scratch.File(text.files[0].name, text.files[0].bytes).c_str(), 1);
  cWCS line;
  const size_t before = text.lines.size() / 2;
  for (size_t i = 0; i < before; ++i) ASSERT_TRUE(windowed.ReadLine(line));
  {
    const auto patch = PATCH_IMPORT(
        ThisProgram(), MapViewOfFile,
        [&](HANDLE mapping, DWORD access, DWORD high, DWORD low, SIZE_T size) -> void* {
          if (high == 0 && low == 0) return FailWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
          return REAL(MapViewOfFile)(mapping, access, high, low, size);
        });
    EXPECT_EQ(windowed.CountLines(), 0);
    wchar_t value[32] = L"untouched";
    EXPECT_FALSE(windowed.GetKeyValueW(value, 32, L"key = ", true));
    EXPECT_STREQ(value, L"untouched");
  }
  ASSERT_TRUE(windowed.ReadLine(line));
  EXPECT_EQ(line.View(), text.lines[before]);
}

TEST(FileView, WindowThatCannotBeMappedEndsTheText) {
  const ScratchFolder scratch;
  std::string bytes;
  std::vector<std::string> firstWindow;
  for (int i = 0; bytes.size() < 150'000; ++i) {
    const std::string line = "line " + std::to_string(i);
    if (bytes.size() < 65'536) firstWindow.push_back(line);
    bytes += line + "\r\n";
  }
  const std::wstring path = scratch.File(L"large.txt", bytes);
  // The first view maps; the slide to the second, which is also the last, does not.
  int views = 0;
  const auto patch =
      PATCH_IMPORT(ThisProgram(), MapViewOfFile,
                   [&](HANDLE mapping, DWORD access, DWORD high, DWORD low, SIZE_T size) -> void* {
                     if (++views > 1) return FailWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
                     return REAL(MapViewOfFile)(mapping, access, high, low, size);
                   });
  // A view that is given up stays out of reach, so that reading it faults.
  std::vector<void*> fences;
  const auto unmap = PATCH_IMPORT(ThisProgram(), UnmapViewOfFile, [&](const void* base) {
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(base, &region, sizeof region);
    const BOOL unmapped = REAL(UnmapViewOfFile)(base);
    void* fence =
        VirtualAlloc(const_cast<void*>(base), region.RegionSize, MEM_RESERVE, PAGE_NOACCESS);
    if (unmapped && fence) fences.push_back(fence);
    return unmapped;
  });

  cStringFile text(path.c_str(), 1);
  ASSERT_EQ(text.GetState(), State::kReady);
  EXPECT_EQ(CharLines(text), firstWindow);
  EXPECT_EQ(views, 2);
  EXPECT_EQ(fences.size(), 1u);
  EXPECT_EQ(text.View(), nullptr);
  EXPECT_EQ(text.ViewSize(), 0u);
  EXPECT_EQ(text.LastError(), DWORD{ERROR_NOT_ENOUGH_MEMORY});
  // Reads that follow find nothing.
  cMbs line;
  EXPECT_FALSE(text.ReadLineA(line));
  char piece[16];
  EXPECT_FALSE(text.cStringBuffer::ReadLineA(piece, 16));
  for (void* fence : fences) VirtualFree(fence, 0, MEM_RELEASE);
}

TEST(FileView, CommentsAndBlankLinesAreSkipped) {
  const ScratchFolder scratch;
  const std::string lines = "# comment\r\n\r\n   \r\nx = 1  \r\n#\r\n\ttab\t \r\nlast";
  const struct {
    const wchar_t* name;
    std::string bytes;
  } files[] = {
      {L"ansi.txt", lines},
      {L"utf8.txt", "\xEF\xBB\xBF" + lines},
      {L"utf16.txt", "\xFF\xFE" + Utf16Bytes(FromUtf8(lines))},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    cStringFile text(scratch.File(file.name, file.bytes).c_str());
    EXPECT_EQ(Lines(text), (std::vector<std::wstring>{L"x = 1", L"\ttab\t", L"last"}));
  }
  cStringFile text(scratch.Path(L"ansi.txt").c_str());
  EXPECT_EQ(CharLines(text), (std::vector<std::string>{"x = 1", "\ttab\t", "last"}));
}

TEST(FileView, LongLinesAndOtherEncodingsComeWhole) {
  const ScratchFolder scratch;
  const std::wstring word = L"caf\u00e9 \u05e9\u05dc\u05d5\u05dd";
  const std::wstring longLine(10'000, L'w');
  cStringFile text(
      scratch.File(L"utf8.txt", "\xEF\xBB\xBF" + ToUtf8(word + L"\r\n" + longLine)).c_str());
  EXPECT_TRUE(text.IsWide());
  EXPECT_EQ(Lines(text), (std::vector<std::wstring>{word, longLine}));

  cStringFile charText(scratch.File(L"long.txt", std::string(1000, 'c') + "\n").c_str());
  EXPECT_EQ(CharLines(charText), std::vector<std::string>{std::string(1000, 'c')});
}

TEST(FileView, ReopeningClosesTheFileBefore) {
  const ScratchFolder scratch;
  const std::wstring first = scratch.File(L"first.txt", "one\n");
  cStringFile text(first.c_str());
  EXPECT_EQ(CharLines(text), std::vector<std::string>{"one"});
  ASSERT_TRUE(text.Reset(scratch.File(L"second.txt", "two\n").c_str()));
  EXPECT_EQ(CharLines(text), std::vector<std::string>{"two"});
  EXPECT_TRUE(DeleteFileW(first.c_str()));
  EXPECT_STREQ(text.Path(), scratch.Path(L"second.txt").c_str());

  // Its own path, which closing forgets, opens the same file again.
  ASSERT_TRUE(text.Reset(text.Path()));
  EXPECT_EQ(CharLines(text), std::vector<std::string>{"two"});
}

TEST(FileView, CharPathsAreInTheTextCodePage) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"caf\u00e9.txt", "text\n");
  cStringFile text(ToUtf8(path).c_str());
  EXPECT_EQ(text.GetState(), State::kReady);
  EXPECT_EQ(CharLines(text), std::vector<std::string>{"text"});
}

TEST(FileView, WritableViewsChangeTheFile) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"data.bin", "abcdef");
  {
    cFileView file;
    ASSERT_TRUE(file.Open(path.c_str(), false));
    ASSERT_NE(file.WritableView(), nullptr);
    file.WritableView()[0] = 'X';
  }
  EXPECT_EQ(FileBytes(path), "Xbcdef");

  // Opened for writing, a missing file is made.
  cFileView made;
  EXPECT_TRUE(made.Open(scratch.Path(L"new.bin").c_str(), false));
  EXPECT_EQ(made.GetState(), State::kReady);
  EXPECT_TRUE(IsOnDisk(scratch.Path(L"new.bin")));
}

TEST(FileView, OpenErrorsAreShownUnlessQuiet) {
  const ScratchFolder scratch;
  const std::wstring missing = scratch.Path(L"missing.txt");
  cStringFile text(missing.c_str());
  const MessageBoxes boxes;
  EXPECT_TRUE(text.ReportOpenError(true));
  EXPECT_TRUE(boxes.Shown().empty());

  g_appContext.SetCaption(L"Application");
  EXPECT_TRUE(text.ReportOpenError(false));
  EXPECT_TRUE(text.ReportOpenError(false, L"Reading"));
  ASSERT_EQ(boxes.Shown().size(), 2u);
  cWCS reason;
  reason.SetSystemMessage(ERROR_FILE_NOT_FOUND);
  const std::wstring message =
      L"Error '" + std::wstring(reason.View()) + L"' in opening file '" + missing + L"'";
  EXPECT_EQ(boxes.Shown()[0].text, message);
  EXPECT_EQ(boxes.Shown()[0].caption, L"Application");
  EXPECT_EQ(boxes.Shown()[1].caption, L"Reading");
  g_appContext.SetCaption(nullptr);
}

}  // namespace
}  // namespace orvelline
