/*
 * Writes through WriteVerified and WriteVerifiedRetry to real files and checks the outcome, the
 * count, the error and the bytes in the file. OnFullDisk imitates a volume running full: its
 * patches of WriteFile and GetDiskFreeSpaceExW share one FullDisk, which the writes use up and the
 * questions about free space read, while both record what was asked. SpoilReads changes what
 * ReadFile hands back, so that verification sees a difference although the file is right. The
 * patches keep references to these objects, which must therefore outlive them.
 */
#include "services/files/verified_write.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/fenced_buffer.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

constexpr DWORD kUntouched = 0xBAD;

// Does not cut an existing file and leaves the pointer at 0, so a test that adds to existing
// content moves to the end first.
HandleHolder Open(const std::wstring& path, DWORD access = GENERIC_READ | GENERIC_WRITE) {
  HandleHolder file(
      CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
  Require(static_cast<bool>(file), "open the test file");
  return file;
}

// The letters repeat after 23, which divides neither 1000 nor 4096, so a piece written from the
// wrong offset shows up in the comparison.
std::string Pattern(size_t size) {
  std::string data(size, 0);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('A' + i % 23);
  return data;
}

// A volume that runs full: each write is refused with ERROR_DISK_FULL when it asks for more than
// `free` bytes, and the free space that the volume reports can be scripted ahead.
struct FullDisk {
  uint64_t free = 0;
  int refuse = 0;                 // writes refused whatever their size
  std::deque<uint64_t> reported;  // given out first, one per question
  std::vector<DWORD> writes;      // the sizes asked for
  std::vector<std::wstring> roots;
};

// The patches live as long as this call, so `body` alone sees the full volume; the checks after it
// use the real functions.
template <class Body>
void OnFullDisk(FullDisk& disk, Body body) {
  const auto writer = PATCH_IMPORT(
      ThisProgram(), WriteFile,
      [&](HANDLE file, const void* data, DWORD count, DWORD* written, OVERLAPPED* overlapped) {
        // Recorded before the decision, so refused sizes appear in the list too.
        disk.writes.push_back(count);
        // A write is taken whole or not at all: 1500 bytes against 1000 free are refused with
        // nothing written, and it is up to the caller to ask for less.
        if (disk.refuse > 0 || count > disk.free) {
          if (disk.refuse > 0) --disk.refuse;
          *written = 0;
          return FailWith(ERROR_DISK_FULL, FALSE);
        }
        disk.free -= count;
        return REAL(WriteFile)(file, data, count, written, overlapped);
      });
  const auto space = PATCH_EXPORT(
      ThisProgram(), GetDiskFreeSpaceExW,
      [&](const wchar_t* root, ULARGE_INTEGER* available, ULARGE_INTEGER*, ULARGE_INTEGER*) {
        disk.roots.emplace_back(root);
        // Scripted answers come first, and may differ from what the writes will really find. Once
        // they run out, the answer is the space actually left.
        if (!disk.reported.empty()) {
          available->QuadPart = disk.reported.front();
          disk.reported.pop_front();
        } else {
          available->QuadPart = disk.free;
        }
        return TRUE;
      });
  body();
}

TEST(VerifiedWrite, WritesAndReadsBack) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f", "head:");
  const HandleHolder file = Open(path);
  SetFilePointer(file.Get(), 0, nullptr, FILE_END);
  const std::string data = Pattern(5000);
  DWORD written = kUntouched;
  DWORD error = kUntouched;
  // Writing starts at offset 5, behind "head:", so the read-back must step back by the 5000 bytes
  // written and not to the start of the file.
  EXPECT_EQ(WriteVerified(file.Get(), data.data(), 5000, &written, true, &error), kWritten);
  EXPECT_EQ(written, 5000u);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(FileBytes(path), "head:" + data);
  // The count, the verification and the error can all be left out.
  EXPECT_EQ(WriteVerified(file.Get(), "x", 1), kWritten);
}

TEST(VerifiedWrite, AnEmptyBufferIsWrittenWithoutError) {
  const ScratchFolder scratch;
  const HandleHolder file = Open(scratch.Path(L"f"));
  for (bool verify : {false, true}) {
    DWORD written = kUntouched;
    DWORD error = kUntouched;
    // Zero bytes written is a success here because none were asked for; the test below has the
    // opposite case.
    EXPECT_EQ(WriteVerified(file.Get(), "", 0, &written, verify, &error), kWritten);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(error, 0u);
  }
}

TEST(VerifiedWrite, ReportsFailuresByTheirStep) {
  const ScratchFolder scratch;
  const HandleHolder readOnly = Open(scratch.File(L"r", "x"), GENERIC_READ);
  DWORD error = kUntouched;
  EXPECT_EQ(WriteVerified(readOnly.Get(), "data", 4, nullptr, false, &error), kWriteFailed);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));

  const HandleHolder writeOnly = Open(scratch.Path(L"w"), GENERIC_WRITE);
  // The write itself succeeds on this handle. Reading back needs GENERIC_READ, so the outcome
  // names the second step.
  EXPECT_EQ(WriteVerified(writeOnly.Get(), "data", 4, nullptr, true, &error), kReadBackFailed);

  // Nothing written of a non-empty buffer is no success, whatever WriteFile said.
  const HandleHolder file = Open(scratch.Path(L"f"));
  const auto patch = PATCH_IMPORT(ThisProgram(), WriteFile,
                                  [](HANDLE, const void*, DWORD, DWORD* written, OVERLAPPED*) {
                                    *written = 0;
                                    return TRUE;
                                  });
  DWORD written = kUntouched;
  EXPECT_EQ(WriteVerified(file.Get(), "data", 4, &written, false, &error), kWriteFailed);
  EXPECT_EQ(written, 0u);
}

TEST(VerifiedWrite, ReportsDataThatReadsBackDifferently) {
  const ScratchFolder scratch;
  const HandleHolder file = Open(scratch.Path(L"f"));
  const auto patch = PATCH_IMPORT(
      ThisProgram(), ReadFile,
      [](HANDLE handle, void* buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped) {
        const BOOL worked = REAL(ReadFile)(handle, buffer, count, read, overlapped);
        // Flips one bit in the buffer after the real read; the file keeps the right bytes.
        static_cast<char*>(buffer)[0] ^= 1;
        return worked;
      });
  EXPECT_EQ(WriteVerified(file.Get(), "data", 4, nullptr, true), kReadBackDiffers);
  // The patch is still active, but without verification the difference goes unseen.
  EXPECT_EQ(WriteVerified(file.Get(), "data", 4, nullptr, false), kWritten);
}

// 1500 bytes for a file that holds one, on a volume with room for 1000.
class FullDiskWrite : public testing::Test {
 protected:
  // Members are set up in the order of their declaration before this body runs, so `scratch`,
  // `path` and `file` must stay in that order. The pointer goes behind the "x".
  FullDiskWrite() {
    SetFilePointer(file.Get(), 0, nullptr, FILE_END);
    disk.free = 1000;
  }

  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f", "x");
  const HandleHolder file = Open(path);
  const std::string data = Pattern(1500);
  FullDisk disk;
  DWORD written = kUntouched;
  DWORD error = kUntouched;
};

TEST_F(FullDiskWrite, WritesWhatFits) {
  // After the first piece the volume has nothing left, and the last piece fails.
  disk.reported = {1000, 400, 0};
  // 1500 bytes are refused, the volume reports 1000 and a piece of that size is written. It then
  // reports 400 for the remaining 500, but nothing is really free, so that piece is refused.
  OnFullDisk(disk, [&] {
    EXPECT_EQ(WriteVerified(file.Get(), data.data(), 1500, &written, true, &error), kWritten);
  });
  EXPECT_EQ(written, 1000u);
  // kWritten comes together with ERROR_DISK_FULL, so a caller has to compare the count with the
  // size asked for to learn that the data was cut.
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(disk.writes, (std::vector<DWORD>{1500, 1000, 400}));
  ASSERT_FALSE(disk.roots.empty());
  // Comparing just the end leaves room for a prefix before the drive.
  EXPECT_TRUE(disk.roots[0].ends_with(L"C:\\")) << disk.roots[0];
  EXPECT_EQ(FileBytes(path), "x" + data.substr(0, 1000));
}

TEST_F(FullDiskWrite, FailsWhenTheFreeSpaceWouldHaveTakenTheRest) {
  OnFullDisk(disk, [&] {
    EXPECT_EQ(WriteVerified(file.Get(), data.data(), 1500, &written), kWriteFailed);
  });
  // The count tells how much reached the file even when the outcome is a failure.
  EXPECT_EQ(written, 1000u);
  // The second question finds no space; a piece of 4096 would take the remaining 500 at once.
  EXPECT_EQ(disk.writes, (std::vector<DWORD>{1500, 1000}));
}

TEST(VerifiedWrite, StartsAnEmptyFileWithinTheCallersData) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.Path(L"f");
  const HandleHolder file = Open(path);
  FencedBuffer fence;
  const std::string data = Pattern(100);
  // The write must stay within these 100 bytes, also when it is repeated in pieces.
  const auto placed = fence.Place(data);
  FullDisk disk;
  disk.free = 100;
  // The first write is refused although 100 bytes are free. The volume then reports 100, and a
  // second write of the same size succeeds.
  disk.refuse = 1;
  DWORD written = kUntouched;
  OnFullDisk(disk, [&] {
    EXPECT_EQ(WriteVerified(file.Get(), placed.data(), 100, &written, true), kWritten);
  });
  EXPECT_EQ(written, 100u);
  EXPECT_EQ(disk.writes, (std::vector<DWORD>{100, 100}));
  EXPECT_EQ(FileBytes(path), data);
}

// Spoils the first byte of the first `spoiled` reads.
auto SpoilReads(int& spoiled) {
  // The counter stays with the caller, who can set it anew while the patch is active and must keep
  // it alive as long as the returned patch.
  return PATCH_IMPORT(
      ThisProgram(), ReadFile,
      [&spoiled](HANDLE handle, void* buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped) {
        const BOOL worked = REAL(ReadFile)(handle, buffer, count, read, overlapped);
        if (spoiled > 0) {
          --spoiled;
          static_cast<char*>(buffer)[0] ^= 1;
        }
        return worked;
      });
}

TEST(VerifiedWrite, RepeatsAWriteThatReadsBackDifferently) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f", "head:");
  const HandleHolder file = Open(path);
  SetFilePointer(file.Get(), 0, nullptr, FILE_END);
  int spoiled = 2;
  const auto patch = SpoilReads(spoiled);
  DWORD written = kUntouched;
  // The first try and the first retry read back spoiled, the second retry reads back clean. Each
  // retry steps back over the four bytes, so "data" is in the file once.
  EXPECT_EQ(WriteVerifiedRetry(2, file.Get(), "data", 4, &written, true), kWritten);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(FileBytes(path), "head:data");

  spoiled = 3;
  // Three spoiled reads use up the first try and both retries. The file still holds "more" once,
  // with the pointer behind it for the next write.
  EXPECT_EQ(WriteVerifiedRetry(2, file.Get(), "more", 4, nullptr, true), kReadBackDiffers);
  EXPECT_EQ(FileBytes(path), "head:datamore");
  spoiled = 1;
  // Zero retries still means one try.
  EXPECT_EQ(WriteVerifiedRetry(0, file.Get(), "last", 4, nullptr, true), kReadBackDiffers);
  EXPECT_EQ(WriteVerifiedRetry(5, file.Get(), "!", 1), kWritten);
  EXPECT_EQ(FileBytes(path), "head:datamorelast!");
}

TEST(VerifiedWrite, GivesUpARetryThatCannotStepBack) {
  const ScratchFolder scratch;
  const HandleHolder file = Open(scratch.Path(L"f"));
  int spoiled = 1;
  const auto reads = SpoilReads(spoiled);
  // Counts each SetFilePointer call made through the patch, which is how the step back of the
  // retry is told from those of the read-back.
  int positionings = 0;
  const auto seek = PATCH_IMPORT(ThisProgram(), SetFilePointer,
                                 [&](HANDLE handle, LONG low, LONG* high, DWORD method) {
                                   // The read-back takes two; the retry's step back fails.
                                   if (++positionings > 2) {
                                     return FailWith(ERROR_SEEK, INVALID_SET_FILE_POINTER);
                                   }
                                   return REAL(SetFilePointer)(handle, low, high, method);
                                 });
  DWORD error = kUntouched;
  // Writing again without stepping back would put a second copy behind the first, so the retry
  // ends here, with the error of the failed move and not the earlier difference.
  EXPECT_EQ(WriteVerifiedRetry(3, file.Get(), "data", 4, nullptr, true, &error), kWriteFailed);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SEEK));
}

TEST_F(FullDiskWrite, ReportsADifferenceOfWhatFitted) {
  disk.reported = {1000, 400, 0};
  int spoiled = 1;
  const auto reads = SpoilReads(spoiled);
  OnFullDisk(disk, [&] {
    // The 1000 bytes that fitted are read back as well, and a difference in them outweighs the
    // partial success that the same script gave above.
    EXPECT_EQ(WriteVerified(file.Get(), data.data(), 1500, nullptr, true), kReadBackDiffers);
  });
}

}  // namespace
}  // namespace orvelline
