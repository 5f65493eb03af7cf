/*
 * Checks what the file queries report about names, sizes, streams, times and attributes, using
 * real files in a scratch folder. Where Wine answers differently from Windows or has no such
 * feature, a patch gives the answer: the name of a mapped file, the list of streams, the sparse
 * attribute. HiddenExport takes a system function out of reach so that the fallback has to do the
 * work. Several tests fill the output beforehand, to show whether a function appends, replaces or
 * leaves it alone on failure.
 */
#include "services/files/file_info.h"

#include <psapi.h>
#include <winternl.h>

#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"
#include "tests/support/stream_lists.h"

namespace orvelline {
namespace {

// The form in which GetFinalPathNameByHandleW gives a path with a drive letter.
std::wstring Prefixed(const std::wstring& path) {
  return LR"(\\?\)" + path;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open folders as well as files.
HandleHolder OpenForReading(const std::wstring& path) {
  HandleHolder file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  Require(static_cast<bool>(file), "opening " + ToUtf8(path));
  return file;
}

TEST(FileInfo, NameFromHandleIsTheFinalPath) {
  const ScratchFolder scratch;
  // The "%s" in the name would be altered if the path were ever used as a format string.
  const std::wstring path = scratch.File(L"100%s name.txt", "x");
  const HandleHolder file = OpenForReading(path);
  wchar_t name[MAX_PATH];
  EXPECT_TRUE(GetFileNameFromHandle(file.Get(), name, MAX_PATH, true));
  EXPECT_EQ(name, Prefixed(path));

  // The final path needs its prefix and its terminator.
  const DWORD needed = static_cast<DWORD>(Prefixed(path).size() + 1);
  // The size counts characters: the path, the four of the prefix and one for the terminator. One
  // less must fail and not cut the name.
  EXPECT_TRUE(GetFileNameFromHandle(file.Get(), name, needed, true));
  EXPECT_FALSE(GetFileNameFromHandle(file.Get(), name, needed - 1, true));
}

TEST(FileInfo, NameFromHandleFallsBackToTheMappedName) {
  // Without this function the name can be found only by mapping the file and asking for the name
  // of the mapping.
  const HiddenExport noFinalPath(ThisProgram(), "GetFinalPathNameByHandleW");
  // Windows names a mapped file by its volume's device, where Wine takes the drive letter.
  wchar_t device[MAX_PATH];
  Require(QueryDosDeviceW(L"C:", device, MAX_PATH), "asking for the device of C:");
  int mapped = 0;
  const auto patch =
      PATCH_EXPORT(ThisProgram(), GetMappedFileNameW,
                   [&](HANDLE process, void* address, wchar_t* buffer, DWORD size) -> DWORD {
                     ++mapped;
                     wchar_t wine[MAX_PATH];
                     if (!REAL(GetMappedFileNameW)(process, address, wine, MAX_PATH)) return 0;
                     const std::wstring name = std::wstring(device) +
                                               std::wstring(wine).substr(std::wcslen(LR"(\??\C:)"));
                     // A name as long as the buffer leaves no room for the terminator, hence the
                     // comparison with >= and not >.
                     if (name.size() >= size) return FailWith(ERROR_INSUFFICIENT_BUFFER, size);
                     std::wmemcpy(buffer, name.c_str(), name.size() + 1);
                     return static_cast<DWORD>(name.size());
                   });
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"100%s name.txt", "x");
  const HandleHolder file = OpenForReading(path);
  wchar_t name[MAX_PATH];
  // With true the final path alone will do, so the call fails and does not fall back.
  EXPECT_FALSE(GetFileNameFromHandle(file.Get(), name, MAX_PATH, true));
  ASSERT_TRUE(GetFileNameFromHandle(file.Get(), name, MAX_PATH));
  // The device has been turned back into its drive letter, and this form has no prefix.
  EXPECT_EQ(name, path);
  // One question in total: the call with true never got as far as the mapped name.
  EXPECT_EQ(mapped, 1);

  const DWORD needed = static_cast<DWORD>(path.size() + 1);
  // There is no prefix in this form, so the path and its terminator are enough.
  EXPECT_TRUE(GetFileNameFromHandle(file.Get(), name, needed));
  EXPECT_FALSE(GetFileNameFromHandle(file.Get(), name, needed - 1));

  // An empty file cannot be mapped.
  EXPECT_FALSE(
      GetFileNameFromHandle(OpenForReading(scratch.File(L"empty.txt")).Get(), name, MAX_PATH));
}

TEST(FileInfo, FinalPathByNameIsAppended) {
  const ScratchFolder scratch;
  const std::wstring folder = scratch.Folder(L"folder");
  // Text put in beforehand shows that the path is appended. The returned pointer is to the start
  // of the appended part, not of the whole text.
  cWCS out(L"before:");
  DWORD error = 0;
  const wchar_t* found = GetFinalPathByName(out, folder.c_str(), &error);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, Prefixed(folder));
  EXPECT_EQ(out.View(), L"before:" + Prefixed(folder));

  EXPECT_EQ(GetFinalPathByName(out, scratch.Path(L"missing").c_str(), &error), nullptr);
  EXPECT_EQ(error, DWORD{ERROR_FILE_NOT_FOUND});
  // The path of the successful call is still there and nothing was added by the failed one.
  EXPECT_EQ(out.View(), L"before:" + Prefixed(folder));
}

TEST(FileInfo, FinalPathByNameFailsWhenTheSecondCallDoes) {
  const auto patch =
      PATCH_EXPORT(ThisProgram(), GetFinalPathNameByHandleW,
                   [](HANDLE file, wchar_t* buffer, DWORD size, DWORD flags) {
                     // The first call passes no buffer and asks for the length; the second fetches
                     // the path. Failing just the calls with a buffer hits the moment when the
                     // output has already been prepared.
                     if (buffer) return FailWith(ERROR_ACCESS_DENIED, DWORD{0});
                     return REAL(GetFinalPathNameByHandleW)(file, buffer, size, flags);
                   });
  const ScratchFolder scratch;
  cWCS out(L"before:");
  DWORD error = 0;
  EXPECT_EQ(GetFinalPathByName(out, scratch.File(L"file.txt").c_str(), &error), nullptr);
  EXPECT_EQ(error, DWORD{ERROR_ACCESS_DENIED});
  // The old text must end where it did before, without a trace of the room made for the path.
  EXPECT_STREQ(out.Text(), L"before:");
}

TEST(FileInfo, SizesOfFilesAndHandles) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"large.bin");
  {
    // A size whose low part is all ones, which also is how GetFileSize fails.
    const HandleHolder file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    // Moves to 0xFFFFFFFF and ends the file there, which gives a size of one byte less than 4 GiB.
    Require(SetFilePointerEx(file.Get(), {.QuadPart = 0xFFFFFFFF}, nullptr, FILE_BEGIN) &&
                SetEndOfFile(file.Get()),
            "growing the file");
  }
  // GetFileSize tells this size from a failure by the last error alone. A leftover error must not
  // turn the valid size into a failure.
  SetLastError(ERROR_INVALID_DATA);
  EXPECT_EQ(GetFileSize64(OpenForReading(path).Get()), 0xFFFFFFFFu);
  EXPECT_EQ(GetFileSize64(INVALID_HANDLE_VALUE), kUnknownSize);

  DWORD error = ERROR_INVALID_DATA;
  EXPECT_EQ(GetFileSizeByName(path.c_str(), &error), 0xFFFFFFFFu);
  EXPECT_EQ(error, 0u);
  // A folder has size 0, which differs from kUnknownSize for a name that is not found.
  EXPECT_EQ(GetFileSizeByName(L"C:\\", &error), 0u);
  EXPECT_EQ(GetFileSizeByName(scratch.Path(L"missing").c_str(), &error), kUnknownSize);
  EXPECT_EQ(error, DWORD{ERROR_FILE_NOT_FOUND});
}

TEST(FileInfo, StreamSizeWithoutAStreamListIsTheFileSize) {
  const ScratchFolder scratch;
  // Wine's file systems list no streams.
  EXPECT_EQ(GetFileStreamsSize(scratch.File(L"file.txt", std::string(5000, 'x')).c_str()), 5000u);
  EXPECT_EQ(GetFileStreamsSize(scratch.Path(L"missing").c_str()), kUnknownSize);
}

TEST(FileInfo, StreamSizesAddUpTheirAllocations) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"file.txt", std::string(5000, 'x'));

  std::vector<std::byte> list;
  // The buffer sizes passed in, in order, which show whether the list was asked for again.
  std::vector<ULONG> sizesAsked;
  const auto patch = PATCH_EXPORT(
      ThisProgram(), NtQueryInformationFile,
      [&](HANDLE, IO_STATUS_BLOCK* status, void* buffer, ULONG size, FILE_INFORMATION_CLASS kind) {
        sizesAsked.push_back(size);
        // One kind of question gets the stream list; any other fails, so the list cannot be taken
        // for a different structure.
        if (kind != 22) return static_cast<NTSTATUS>(0xC0000003);
        return AnswerStreamQuery(list, status, buffer, size);
      });

  std::vector<Stream> manyStreams = {{L"::$DATA", 4096}};
  // 700 further streams make the list too long for 16384 bytes, but not for 32768.
  manyStreams.insert(manyStreams.end(), 700, {L":s", 1});
  // Each row gives a stream list, the expected sum and the buffer sizes expected to be tried. The
  // sums come from the allocations, for example 8192 + 4096 = 12288, and not from the 5000 bytes
  // in the file; just the empty list falls back to those.
  const struct {
    std::vector<Stream> streams;
    uint64_t size;
    std::vector<ULONG> sizesAsked;
  } cases[] = {
      {{{L"::$DATA", 8192}, {L":info:$DATA", 4096}}, 12288, {16384}},
      // A name too long for a path ends the sum.
      {{{L"::$DATA", 8192}, {L":" + std::wstring(MAX_PATH, L'n'), 4096}, {L":x", 1}},
       8192,
       {16384}},
      // A list that does not fit the first buffer is asked for again in a larger one.
      {manyStreams, 4096 + 700, {16384, 32768}},
      // No list.
      {{}, 5000, {16384}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.size);
    // The patch refers to `list`, so a new value here changes its next answer.
    list = StreamList(row.streams);
    sizesAsked.clear();
    EXPECT_EQ(GetFileStreamsSize(path.c_str()), row.size);
    EXPECT_EQ(sizesAsked, row.sizesAsked);
  }

  // A record that claims to reach beyond what was written ends the walk.
  list = StreamList({{L"::$DATA", 8192}, {L":info", 4096}});
  // The first record now points 4096 bytes ahead, beyond the end of the list. That record is still
  // given out, and the step to the next one ends the walk without reading there.
  reinterpret_cast<FileStreamRecord*>(list.data())->nextOffset = 4096;
  FileStreamList streams;
  QueryFileStreams(streams, path.c_str());
  ASSERT_FALSE(streams.AtEnd());
  EXPECT_EQ(streams.Current().allocationSize.QuadPart, 8192);
  streams.Next();
  EXPECT_TRUE(streams.AtEnd());

  // The same object is used again: a failed query must not leave earlier records in it.
  QueryFileStreams(streams, scratch.Path(L"missing").c_str());
  EXPECT_TRUE(streams.AtEnd());
}

TEST(FileInfo, FullLongAndShortForms) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(LR"(sub\a long file name.txt)");
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  // The relative name is completed from the current folder, so this must be the scratch folder
  // during the call.
  Require(SetCurrentDirectoryW(scratch.Path().c_str()), "entering the scratch folder");
  // The old text is replaced here, unlike in GetFinalPathByName, which appends.
  cWCS full(L"old");
  wchar_t* name = nullptr;
  const int length = GetFullPathWCS(LR"(sub\a long file name.txt)", full, &name);
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(full.View(), path);
  EXPECT_EQ(length, full.Length());
  // `name` points at the last part of the path, inside the text that `full` holds.
  EXPECT_STREQ(name, L"a long file name.txt");

  cWCS shortForm;
  // Goes to the short form and back. On a volume that keeps no short names both forms are the
  // same, and the test still holds.
  ASSERT_NE(GetShortPathWCS(path.c_str(), shortForm), 0);
  cWCS longForm;
  EXPECT_EQ(GetLongPathWCS(shortForm.Text(), longForm), static_cast<int>(path.size()));
  EXPECT_EQ(longForm.View(), path);

  EXPECT_EQ(GetLongPathWCS(scratch.Path(L"missing").c_str(), longForm), 0);
  EXPECT_EQ(GetShortPathWCS(scratch.Path(L"missing").c_str(), shortForm), 0);
}

TEST(FileInfo, SparseFilesAreToldByTheirAttribute) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"file.txt", "x");
  EXPECT_FALSE(IsSparseFile(path.c_str()));
  // A missing file gives the same answer as an ordinary one, so false does not prove that the file
  // exists.
  EXPECT_FALSE(IsSparseFile(scratch.Path(L"missing").c_str()));

  // Wine's file systems have no sparse files.
  const auto patch = PATCH_IMPORT(ThisProgram(), GetFileInformationByHandle,
                                  [](HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
                                    const BOOL answered =
                                        REAL(GetFileInformationByHandle)(file, information);
                                    // Adds the one attribute to the real answer, so nothing else
                                    // can have changed the result.
                                    information->dwFileAttributes |= FILE_ATTRIBUTE_SPARSE_FILE;
                                    return answered;
                                  });
  EXPECT_TRUE(IsSparseFile(path.c_str()));
}

TEST(FileInfo, TimesAttributesAndSizeInOneSearch) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"file.txt", "12345");
  // The reference values come from a different system call than the times alone would need, and
  // are read before the function under test runs.
  WIN32_FILE_ATTRIBUTE_DATA expected;
  Require(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &expected), "reading times");

  FILETIME creation{}, lastAccess{}, lastWrite{};
  DWORD attributes = 0;
  uint64_t size = 0;
  ASSERT_TRUE(
      GetFileTimesByName(path.c_str(), &creation, &lastAccess, &lastWrite, &attributes, &size));
  EXPECT_EQ(CompareFileTime(&creation, &expected.ftCreationTime), 0);
  EXPECT_EQ(CompareFileTime(&lastAccess, &expected.ftLastAccessTime), 0);
  EXPECT_EQ(CompareFileTime(&lastWrite, &expected.ftLastWriteTime), 0);
  EXPECT_EQ(attributes, expected.dwFileAttributes);
  EXPECT_EQ(size, 5u);
  // Each output can be left out, so a successful call with nulls also serves as a test for
  // existence.
  EXPECT_TRUE(GetFileTimesByName(path.c_str(), nullptr, nullptr, nullptr));

  attributes = 0xBAD;
  EXPECT_FALSE(
      GetFileTimesByName(scratch.Path(L"missing").c_str(), nullptr, nullptr, nullptr, &attributes));
  // A failed call leaves the caller's variable alone, so its value means something only after
  // success.
  EXPECT_EQ(attributes, 0xBADu);
}

}  // namespace
}  // namespace orvelline
