/*
 * Runs the raw file functions on real files in a scratch folder and on real pipes, then compares
 * the result, the reported error, the file position and the bytes left on disk. Failures that a
 * healthy system would not give come from PATCH_IMPORT, which swaps one system function for as
 * long as the patch object lives; REAL reaches the function behind it, so a patch can pass a call
 * on in changed form. The lambdas capture counters and switches by reference, so a test can change
 * the behaviour between calls. Tests that replace a file also list the folder, so that a leftover
 * temporary file is noticed.
 */
#include "services/files/raw_io.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

// No test expects this value as an error, so a variable that still holds it shows that the call
// stored nothing there.
constexpr DWORD kUntouched = 0xBAD;

// OPEN_ALWAYS makes a missing file, so a test may pass a name that does not exist yet; tests that
// must not create anything pass OPEN_EXISTING. Sharing for reading lets the content be looked at
// by name while the handle is still open.
HandleHolder Open(const std::wstring& path, DWORD access = GENERIC_READ | GENERIC_WRITE,
                  DWORD disposition = OPEN_ALWAYS) {
  HandleHolder file(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  Require(static_cast<bool>(file), "open the test file");
  return file;
}

// The length is passed along, so zero bytes inside the data do not end the string.
std::string Bytes(const ByteArray& data) {
  return {reinterpret_cast<const char*>(data.Items()), static_cast<size_t>(data.Count())};
}

TEST(RawIo, MovesThePointerByASignedAmount) {
  const ScratchFolder scratch;
  const HandleHolder file = Open(scratch.File(L"f", "0123456789"));
  ASSERT_EQ(SetFilePointer64(file.Get(), 4, FILE_BEGIN), 4);

  // From position 4, ten bytes back would be -6, which the system refuses. The amount then stays
  // at the -10 that was asked for.
  int64_t amount = -10;
  DWORD error = kUntouched;
  EXPECT_EQ(MoveFilePointer(file.Get(), &amount, &error), 0);
  EXPECT_EQ(amount, -10);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NEGATIVE_SEEK));

  // On success the same variable turns from a distance into the new position: 4 + 10 = 14, which
  // may lie beyond the ten bytes of the file.
  amount = 10;
  EXPECT_EQ(MoveFilePointer(file.Get(), &amount), 1);
  EXPECT_EQ(amount, 14);

  // A position whose low half is all ones is a position, not a failure.
  EXPECT_EQ(SetFilePointer64(file.Get(), 0xFFFFFFFF, FILE_BEGIN), 0xFFFFFFFF);
  // The end is still at 10 after the pointer stood at 14 and at 0xFFFFFFFF: moving the pointer
  // alone does not grow a file.
  EXPECT_EQ(SetFilePointer64(file.Get(), 0, FILE_END), 10);
  // Here -1 is the failure result, which no valid position can equal, since positions are not
  // negative.
  EXPECT_EQ(SetFilePointer64(file.Get(), -1, FILE_BEGIN), -1);
}

TEST(RawIo, SetsTheSizeOfAFileAndMakesAMissingOne) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.Path(L"new");
  // The file does not exist before this call, so its 5000 bytes all come from setting the size,
  // and they read as zeros.
  EXPECT_EQ(SetFileSizeByName(path.c_str(), 5000, true), 1);
  EXPECT_EQ(FileBytes(path), std::string(5000, '\0'));

  {
    // The inner scope closes the handle before the size is looked at by name.
    const HandleHolder file = Open(path);
    EXPECT_EQ(SetFileSizeHandle(file.Get(), 3), 1);
  }
  EXPECT_EQ(FileBytes(path).size(), 3u);

  DWORD error = kUntouched;
  // The parent folder is missing, so there is no place to make the file, and the error names the
  // path and not the file.
  EXPECT_EQ(SetFileSizeByName(scratch.Path(L"no\\such\\folder").c_str(), 1, false, &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(RawIo, ReadsAndWritesAtOffsets) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f", "abcdef");
  // The last two arguments are count and offset. Two bytes at offset 2 replace "cd"; one byte at
  // offset 8 lies beyond the six bytes present, so the file grows to nine and offsets 6 and 7 read
  // as zero.
  EXPECT_EQ(WriteFileAtPath(path.c_str(), "XY", 2, 2), 2u);
  EXPECT_EQ(WriteFileAtPath(path.c_str(), "!", 1, 8), 1u);
  // The length 9 is given because the literal holds zero bytes, at the first of which a plain
  // string would end after six characters.
  EXPECT_EQ(FileBytes(path), std::string("abXYef\0\0!", 9));

  char buffer[8] = {};
  EXPECT_EQ(ReadFileAtPath(path.c_str(), buffer, 4, 1), 4u);
  EXPECT_EQ(std::string(buffer, 4), "bXYe");
  // Offset 100 is beyond the nine bytes of the file. That counts as nothing read, not as a failure
  // to open.
  EXPECT_EQ(ReadFileAtPath(path.c_str(), buffer, 8, 100), 0u);

  // Reading by path makes a missing file, empty.
  const std::wstring missing = scratch.Path(L"missing");
  EXPECT_EQ(ReadFileAtPath(missing.c_str(), buffer, 8, 0), 0u);
  EXPECT_TRUE(IsOnDisk(missing));
  EXPECT_EQ(FileBytes(missing), "");

  DWORD error = kUntouched;
  const std::wstring unreachable = scratch.Path(L"no\\file");
  // kCannotOpen keeps a file that could not be opened apart from a result of 0, which means that
  // no bytes were read.
  EXPECT_EQ(ReadFileAtPath(unreachable.c_str(), buffer, 8, 0, &error), kCannotOpen);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(WriteFileAtPath(unreachable.c_str(), "x", 1, 0), kCannotOpen);

  error = kUntouched;
  // With a handle given there is nothing to open, so a bad handle is answered with a count of 0,
  // and the reason is found in the error.
  EXPECT_EQ(ReadFromFile(INVALID_HANDLE_VALUE, buffer, 1, &error), 0u);
  EXPECT_EQ(WriteToFile(nullptr, buffer, 1, false, &error), 0u);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(RawIo, ReadsBackWhatWasJustWritten) {
  const ScratchFolder scratch;
  const HandleHolder file = Open(scratch.Path(L"f"));
  ASSERT_EQ(WriteToFile(file.Get(), "hello", 5, false), 5u);
  char buffer[8] = {};
  DWORD error = kUntouched;
  // The position is 5 after the write. Three bytes back is 2, and reading from there gives "llo"
  // and brings the position to 5 again.
  EXPECT_EQ(ReadBackLast(file.Get(), buffer, 3, &error), 1);
  EXPECT_EQ(std::string(buffer, 3), "llo");
  // Success stores 0 over the earlier value, so a caller need not clear the error first.
  EXPECT_EQ(error, 0u);
  // Stepping back beyond the start fails.
  EXPECT_EQ(ReadBackLast(file.Get(), buffer, 8), 0);

  const HandleHolder writeOnly = Open(scratch.Path(L"g"), GENERIC_WRITE);
  ASSERT_EQ(WriteToFile(writeOnly.Get(), "hello", 5, true), 5u);
  // Stepping back works on this handle, but reading needs GENERIC_READ, which it was not opened
  // with.
  EXPECT_EQ(ReadBackLast(writeOnly.Get(), buffer, 5, &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The next write goes after the bytes that were read back, also when they did not come back.
TEST(RawIo, ReadBackThatFailsKeepsThePosition) {
  const ScratchFolder scratch;
  const HandleHolder file = Open(scratch.Path(L"f"));
  ASSERT_EQ(WriteToFile(file.Get(), "hello", 5, false), 5u);
  {
    // The read fails, or brings fewer bytes than asked.
    DWORD handed = 0;
    // The lambda sees `handed` by reference, so the loop below picks the kind of failure while the
    // patch stays in place.
    const auto patch =
        PATCH_IMPORT(ThisProgram(), ReadFile,
                     [&](HANDLE handle, void* data, DWORD, DWORD* read, OVERLAPPED* overlapped) {
                       if (handed == 0) return FailWith(ERROR_LOCK_VIOLATION, FALSE);
                       // Asks the real function for fewer bytes than the caller did. With 2
                       // instead of 3 the pointer goes from 2 to 4, and the call still reports
                       // success.
                       return REAL(ReadFile)(handle, data, handed, read, overlapped);
                     });
    for (const DWORD bytes : {0u, 2u}) {
      SCOPED_TRACE(bytes);
      handed = bytes;
      char buffer[8] = {};
      DWORD error = kUntouched;
      EXPECT_EQ(ReadBackLast(file.Get(), buffer, 3, &error), 0);
      // Left alone, the position would be 2 after the refused read and 4 after the short one. Both
      // must be brought back to 5.
      EXPECT_EQ(SetFilePointer64(file.Get(), 0, FILE_CURRENT), 5);
      // A short read is no failure to ReadFile, so there is a known error code to compare in the
      // refused case alone.
      if (bytes == 0) EXPECT_EQ(error, DWORD{ERROR_LOCK_VIOLATION});
    }
  }
  // The patch is gone by now. Had the position stayed at 4, this write would have made "hell!" of
  // the file.
  ASSERT_EQ(WriteToFile(file.Get(), "!", 1, false), 1u);
  EXPECT_EQ(FileBytes(scratch.Path(L"f")), "hello!");
}

TEST(RawIo, WritesAWholeFileOrAppendsToIt) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f", "old content");

  // Three bytes replace eleven, and nothing of the longer old content may remain behind them.
  EXPECT_EQ(WriteFileW(path.c_str(), "new", 3, false), 3u);
  EXPECT_EQ(FileBytes(path), "new");
  EXPECT_EQ(WriteFileW(path.c_str(), "+more", 5, true), 5u);
  EXPECT_EQ(FileBytes(path), "new+more");
  // Writing no bytes without appending empties the file. The result 0 is the count here, yet
  // failures return 0 as well, so a caller who must tell them apart needs the error.
  EXPECT_EQ(WriteFileA(ToUtf8(path).c_str(), "", 0, false), 0u);
  EXPECT_EQ(FileBytes(path), "");

  // A file that does not exist yet is made at once, without waiting for deletions.
  const std::wstring fresh = scratch.Path(L"fresh \u00E9");
  // A steady clock does not jump when the system time is set, so the limit below measures real
  // waiting.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteFileA(ToUtf8(fresh).c_str(), "abc", 3, false), 3u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(FileBytes(fresh), "abc");
  // Exactly the two target names are left, so no temporary file stayed behind. The accented name
  // also shows that the UTF-8 path was converted correctly.
  EXPECT_EQ(NamesIn(scratch.Path()), (std::vector<std::wstring>{L"f", L"fresh \u00E9"}));
}

// Without a path there is no file to write, and the new file must not land in the current folder.
TEST(RawIo, RefusesToWriteWithoutAPath) {
  const ScratchFolder scratch;
  wchar_t previous[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, previous);
  // A file made from an empty name or a bare temporary name would land in the current folder.
  // Making that the scratch folder lets the listing at the end find it.
  Require(SetCurrentDirectoryW(scratch.Path().c_str()), "enter the scratch folder");
  for (const wchar_t* path : {static_cast<const wchar_t*>(nullptr), L""}) {
    for (const bool append : {false, true}) {
      SCOPED_TRACE(testing::Message() << (path ? "empty" : "null") << " append=" << append);
      DWORD error = kUntouched;
      // Cleared so that the check of GetLastError below sees a value set by this call and not one
      // left by an earlier round.
      SetLastError(NO_ERROR);
      EXPECT_EQ(WriteFileW(path, "data", 4, append, &error), 0u);
      EXPECT_EQ(error, DWORD{ERROR_INVALID_PARAMETER});
      EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    }
  }
  DWORD error = kUntouched;
  EXPECT_EQ(WriteFileA(nullptr, "data", 4, false, &error), 0u);
  EXPECT_EQ(error, DWORD{ERROR_INVALID_PARAMETER});
  // The current folder belongs to the whole process, so later tests would inherit it, and Windows
  // does not remove a folder that is still some process's current one.
  SetCurrentDirectoryW(previous);
  EXPECT_TRUE(NamesIn(scratch.Path()).empty());
}

// A power cut after the rename must find the new content under the name.
TEST(RawIo, NewContentReachesTheDiskBeforeItTakesTheName) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f", "old");
  // Both patches append to this one list, which makes the order between the two functions visible.
  std::vector<std::string> steps;
  // Captured by reference: the first write is flushed for real, and the second finds the flush
  // failing.
  BOOL flushes = TRUE;
  const auto flush = PATCH_IMPORT(ThisProgram(), FlushFileBuffers, [&](HANDLE file) {
    steps.push_back("flush");
    return flushes ? REAL(FlushFileBuffers)(file) : FailWith(ERROR_IO_DEVICE, FALSE);
  });
  const auto move = PATCH_IMPORT(ThisProgram(), MoveFileExW,
                                 [&](const wchar_t* from, const wchar_t* to, DWORD flags) {
                                   steps.push_back("rename");
                                   return REAL(MoveFileExW)(from, to, flags);
                                 });
  EXPECT_EQ(WriteFileW(path.c_str(), "new", 3, false), 3u);
  // The exact list also shows that there is one flush and one rename. The other order could leave
  // the name on content that had not reached the disk.
  EXPECT_EQ(steps, (std::vector<std::string>{"flush", "rename"}));
  EXPECT_EQ(FileBytes(path), "new");

  // Content that may not be on the disk does not replace what is.
  flushes = FALSE;
  DWORD error = kUntouched;
  // All five bytes were handed over before the flush failed, and still the result is 0, since the
  // name keeps the old content.
  EXPECT_EQ(WriteFileW(path.c_str(), "newer", 5, false, &error), 0u);
  EXPECT_EQ(error, DWORD{ERROR_IO_DEVICE});
  EXPECT_EQ(FileBytes(path), "new");
  // The unflushed new content is removed as well, not left under a temporary name.
  EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::wstring>{L"f"});
}

TEST(RawIo, ReplacesAFileWhoseNameIsAsLongAsANameMayBe) {
  const ScratchFolder scratch;
  // A name may have 255 characters. A temporary name formed by adding to the target's name would
  // be too long for the system, so the replacement must work without the extra length.
  for (const size_t length : {size_t{243}, size_t{255}}) {
    SCOPED_TRACE(length);
    const std::wstring name(length, L'n');
    const std::wstring path = scratch.File(name, "old");
    EXPECT_EQ(WriteFileW(path.c_str(), "new", 3, false), 3u);
    EXPECT_EQ(FileBytes(path), "new");
    EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::wstring>{name});
    // Removes this round's file, so that the listing in the next round holds one name again.
    DeleteFileW(path.c_str());
  }
}

TEST(RawIo, KeepsTheOldContentWhenAWriteFails) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f", "precious");
  {
    // A full disk takes part of the data and then refuses the rest.
    const auto patch = PATCH_IMPORT(
        ThisProgram(), WriteFile,
        [](HANDLE file, const void* data, DWORD count, DWORD* written, OVERLAPPED* overlapped) {
          // Of the 11 bytes, 11 / 2 = 5 really reach the file being written before the call
          // reports failure. Had the target itself been opened for writing, "precious" would be
          // damaged by now.
          REAL(WriteFile)(file, data, count / 2, written, overlapped);
          return FailWith(ERROR_DISK_FULL, FALSE);
        });
    DWORD error = kUntouched;
    EXPECT_EQ(WriteFileW(path.c_str(), "replacement", 11, false, &error), 0u);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
  }
  EXPECT_EQ(FileBytes(path), "precious");
  // The partly written file is gone too, so a failed write leaves the folder as it was.
  EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::wstring>{L"f"});

  // A read-only file is not replaced either.
  Require(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY), "make the file read-only");
  DWORD error = kUntouched;
  EXPECT_EQ(WriteFileW(path.c_str(), "x", 1, false, &error), 0u);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::wstring>{L"f"});
  // Windows refuses to delete a read-only file, so the attribute is taken off before the scratch
  // folder goes.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(FileBytes(path), "precious");
}

TEST(RawIo, WritesALineAsUtf16) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.Path(L"f");
  {
    const HandleHolder file = Open(path);
    // Without a length the whole text is written, followed by a line break.
    EXPECT_EQ(WriteLineToFile(file.Get(), L"ab\u00E9"), 1);
    // The limit of 2 is used up by "cd", and no line break follows. In the next call "e" ends long
    // before its limit of 100 and the break is written, so the two calls together make the one
    // line "cde".
    EXPECT_EQ(WriteLineToFile(file.Get(), L"cd", 2), 1);
    EXPECT_EQ(WriteLineToFile(file.Get(), L"e", 100), 1);
  }
  // There is no byte order mark at the start: the handle version writes the text and nothing else.
  EXPECT_EQ(FileBytes(path), Utf16Bytes(L"ab\u00E9\r\ncde\r\n"));
}

TEST(RawIo, EmptiesAFileAndWritesTheMarkOfItsCodePage) {
  // CP_UTF8 gets the UTF-8 mark and 0 gets none. Code page 1252 gets the UTF-16 mark just as 1200
  // does.
  const struct {
    UINT codePage;
    std::string bytes;
  } cases[] = {{1252, "\xFF\xFE"}, {CP_UTF8, "\xEF\xBB\xBF"}, {1200, "\xFF\xFE"}, {0, ""}};
  const ScratchFolder scratch;
  for (const auto& c : cases) {
    const std::wstring path = scratch.File(L"f", "earlier text");
    HANDLE file = nullptr;
    EXPECT_EQ(CreateFileWithBom(path.c_str(), &file, c.codePage), 1);
    // The caller owns the returned handle. The holder closes it at the end of the round, before
    // the next round makes the same file again.
    const HandleHolder owned(file);
    // The position stands right behind the mark, at 2, 3, 2 and 0 for the four cases, so text
    // written next does not overwrite it.
    EXPECT_EQ(SetFilePointer64(file, 0, FILE_CURRENT), static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(FileBytes(path), c.bytes) << c.codePage;
  }
  // The handle is optional: with null the file is still made and marked.
  EXPECT_EQ(CreateFileWithBom(scratch.Path(L"new").c_str(), nullptr, CP_UTF8), 1);
  EXPECT_EQ(FileBytes(scratch.Path(L"new")), "\xEF\xBB\xBF");
  EXPECT_EQ(CreateFileWithBom(scratch.Path(L"no\\such").c_str(), nullptr, CP_UTF8), 0);
}

// Owns both ends of an anonymous pipe. Whoever reads to the end must close `write` first, since a
// pipe ends only when its last writing handle is closed.
struct Pipe {
  Pipe() { Require(CreatePipe(read.Put(), write.Put(), nullptr, 0), "create a pipe"); }
  HandleHolder read;
  HandleHolder write;
};

TEST(RawIo, ReadsAPipeToItsEnd) {
  Pipe pipe;
  std::string sent(3000, 'x');
  // The letters repeat after 26, which does not divide the block size of 1024, so a block lost,
  // doubled or swapped would change the text.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
  DWORD written = 0;
  // Nobody reads yet, so the data has to fit into the pipe's buffer; a larger amount would block
  // this thread for good.
  ASSERT_TRUE(WriteFile(pipe.write.Get(), sent.data(), 3000, &written, nullptr));
  pipe.write.Close();

  ByteArray data;
  // A byte that is there beforehand shows that the data is appended and the array is not emptied
  // first.
  data.Append(reinterpret_cast<const uint8_t*>(">"), 1);
  EXPECT_EQ(ReadAllFromHandle(pipe.read.Get(), data), 1);
  EXPECT_EQ(Bytes(data), ">" + sent);
}

TEST(RawIo, ReportsDataLostForWantOfMemory) {
  Pipe pipe;
  const std::string sent(3000, 'x');
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(pipe.write.Get(), sent.data(), 3000, &written, nullptr));
  pipe.write.Close();

  // The array grows block by block to exactly its size: the second block finds no memory.
  const auto patch = PATCH_IMPORT(ThisProgram(), malloc, [](size_t size) -> void* {
    // Two blocks of 1024 make 2048, so the request for the first block passes and the one that
    // should hold both fails.
    return size == 2048 ? nullptr : REAL(malloc)(size);
  });
  ByteArray data;
  // The result is 0 although 1024 bytes arrived and are kept: incomplete data does not count as
  // success.
  EXPECT_EQ(ReadAllFromHandle(pipe.read.Get(), data), 0);
  EXPECT_EQ(data.Count(), 1024);
  // The rest was still taken from the pipe.
  DWORD available = 1;
  // Peeking at an emptied pipe without a writer may fail or report 0 bytes, and both are accepted.
  // Draining matters because a writer still at work would block on a full pipe.
  EXPECT_FALSE(PeekNamedPipe(pipe.read.Get(), nullptr, 0, nullptr, &available, nullptr) &&
               available > 0);
}

TEST(RawIo, StopsAtOnceWhenAPipeEndsOrHasNoData) {
  // Both errors mean that waiting is pointless, unlike the error in the next test, which leads to
  // repeated tries.
  for (DWORD failure : {DWORD{ERROR_BROKEN_PIPE}, DWORD{ERROR_NO_DATA}}) {
    int reads = 0;
    const auto patch =
        PATCH_IMPORT(ThisProgram(), ReadFile, [&](HANDLE, void*, DWORD, DWORD*, OVERLAPPED*) {
          ++reads;
          return FailWith(failure, FALSE);
        });
    ByteArray data;
    // The handle can be null because the patched ReadFile never looks at it.
    EXPECT_EQ(ReadAllFromHandle(nullptr, data), 0);
    EXPECT_EQ(reads, 1) << failure;
  }

  // A real pipe whose writer went away without writing.
  Pipe pipe;
  pipe.write.Close();
  ByteArray data;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadAllFromHandle(pipe.read.Get(), data), 0);
  // The patience shown for other errors is 130 waits of 100 ms, or 13 s, so a closed pipe mistaken
  // for a slow one would exceed this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(RawIo, WaitsForDataThatHasNotComeAndThenGivesUp) {
  int reads = 0;
  int waits = 0;
  bool dataArrives = false;
  const auto reader = PATCH_IMPORT(ThisProgram(), ReadFile,
                                   [&](HANDLE, void* buffer, DWORD, DWORD* read, OVERLAPPED*) {
                                     // The count goes up on each call, before `dataArrives` is
                                     // looked at, so both runs count their reads alike.
                                     if (++reads == 3 && dataArrives) {
                                       static_cast<char*>(buffer)[0] = 'z';
                                       *read = 1;
                                       return TRUE;
                                     }
                                     return FailWith(ERROR_ACCESS_DENIED, FALSE);
                                   });
  // Replacing Sleep lets the 13 s of waiting pass at once, while the length of each wait is still
  // checked.
  const auto sleeper = PATCH_IMPORT(ThisProgram(), Sleep, [&](DWORD ms) {
    EXPECT_EQ(ms, 100u);
    ++waits;
  });
  ByteArray data;
  EXPECT_EQ(ReadAllFromHandle(nullptr, data), 0);
  EXPECT_EQ(waits, 130);
  // One read comes before the first wait and one after each wait: 1 + 130 = 131.
  EXPECT_EQ(reads, 131);

  // Once data has come, the first failure ends the data.
  reads = waits = 0;
  dataArrives = true;
  EXPECT_EQ(ReadAllFromHandle(nullptr, data), 1);
  EXPECT_EQ(Bytes(data), "z");
  // Reads 1 and 2 fail and are each followed by a wait, read 3 brings "z", and read 4 fails and
  // ends the data without a further wait.
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(waits, 2);
}

TEST(RawIo, ReadsAWholeFile) {
  const ScratchFolder scratch;
  // 2500 bytes are two blocks of 1024 and a rest of 452, so the last block is a partial one.
  const std::string content(2500, 'q');
  ByteArray data;
  EXPECT_EQ(ReadWholeFile(scratch.File(L"f", content).c_str(), data), 1);
  EXPECT_EQ(Bytes(data), content);
  ByteArray none;
  // scratch.Path names a file without making it, so there is no content to read and the result is
  // 0, the same as for an unreachable folder.
  EXPECT_EQ(ReadWholeFile(scratch.Path(L"empty").c_str(), none), 0);
  EXPECT_EQ(ReadWholeFile(scratch.Path(L"no\\such").c_str(), none), 0);
}

TEST(RawIo, CopiesAnOpenFileAndKeepsItsPosition) {
  const ScratchFolder scratch;
  std::string content(70000, 0);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const HandleHolder source = Open(scratch.File(L"source", content), GENERIC_READ, OPEN_EXISTING);
  // A position in the middle shows two things: the copy starts at the beginning of the file all
  // the same, and the position is put back afterwards.
  ASSERT_EQ(SetFilePointer64(source.Get(), 123, FILE_BEGIN), 123);

  const std::wstring copy = scratch.Path(L"copy");
  EXPECT_EQ(CopyOpenFile(source.Get(), copy.c_str()), 70000u);
  EXPECT_EQ(FileBytes(copy), content);
  EXPECT_EQ(SetFilePointer64(source.Get(), 0, FILE_CURRENT), 123);

  // An existing file is not overwritten.
  const std::wstring existing = scratch.File(L"existing", "keep");
  // The refusal must also leave the source where it was, which the check of position 123 confirms.
  EXPECT_EQ(CopyOpenFile(source.Get(), existing.c_str()), 0u);
  EXPECT_EQ(FileBytes(existing), "keep");
  EXPECT_EQ(SetFilePointer64(source.Get(), 0, FILE_CURRENT), 123);

  const HandleHolder empty = Open(scratch.File(L"empty"), GENERIC_READ, OPEN_EXISTING);
  // 0 is the true count for an empty source as well as the failure result; here the copy exists,
  // which tells the two apart.
  EXPECT_EQ(CopyOpenFile(empty.Get(), scratch.Path(L"empty copy").c_str()), 0u);
  EXPECT_TRUE(IsOnDisk(scratch.Path(L"empty copy")));
}

TEST(RawIo, ReportsACopyThatCouldNotReadOrWriteEverything) {
  const ScratchFolder scratch;
  const HandleHolder source =
      Open(scratch.File(L"source", std::string(200000, 's')), GENERIC_READ, OPEN_EXISTING);
  {
    int reads = 0;
    const auto patch = PATCH_IMPORT(
        ThisProgram(), ReadFile,
        [&](HANDLE file, void* buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped) {
          // The first read has already delivered data when the second fails. A partial copy must
          // be reported as 0, not as the bytes copied so far.
          if (++reads == 2) return FailWith(ERROR_READ_FAULT, FALSE);
          return REAL(ReadFile)(file, buffer, count, read, overlapped);
        });
    EXPECT_EQ(CopyOpenFile(source.Get(), scratch.Path(L"bad read").c_str()), 0u);
  }
  {
    const auto patch = PATCH_IMPORT(
        ThisProgram(), WriteFile,
        [](HANDLE file, const void* data, DWORD count, DWORD* written, OVERLAPPED* overlapped) {
          // Writes one byte less than asked and reports success, so the shortfall can be noticed
          // only by comparing the written count with the requested one.
          return REAL(WriteFile)(file, data, count - 1, written, overlapped);
        });
    EXPECT_EQ(CopyOpenFile(source.Get(), scratch.Path(L"short write").c_str()), 0u);
  }
  // The source stood at 0 before both copies, and it is back there although each of them broke off
  // midway.
  EXPECT_EQ(SetFilePointer64(source.Get(), 0, FILE_CURRENT), 0);
}

}  // namespace
}  // namespace orvelline
