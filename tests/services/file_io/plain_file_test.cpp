#include "services/files/plain_file.h"

#include <winioctl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

struct Opening {
  DWORD access;
  DWORD share;
  DWORD disposition;
  DWORD flags;
};

TEST(PlainFile, CreatesAnUnbufferedFile) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.Path(L"plain");
  std::vector<Opening> openings;
  const auto create = PATCH_IMPORT(
      ThisProgram(), CreateFileW,
      [&](const wchar_t* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
          DWORD disposition, DWORD flags, HANDLE templateFile) {
        openings.push_back({access, share, disposition, flags});
        return REAL(CreateFileW)(name, access, share, security, disposition, flags, templateFile);
      });

  HANDLE file = nullptr;
  EXPECT_EQ(CreatePlainFile(path.c_str(), &file), 0u);
  const HandleHolder owned(file);
  EXPECT_TRUE(owned);
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(openings[0].access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(openings[0].share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
  EXPECT_EQ(openings[0].disposition, static_cast<DWORD>(CREATE_NEW));
  EXPECT_EQ(openings[0].flags, static_cast<DWORD>(FILE_FLAG_NO_BUFFERING));

  // An existing path is refused before anything is opened.
  openings.clear();
  EXPECT_EQ(CreatePlainFile(path.c_str()), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_TRUE(openings.empty());

  EXPECT_EQ(CreatePlainFile(scratch.Path(L"no\\such").c_str()),
            static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Makes files look as the file system would store them in a compressed or encrypted folder, and
// records what is done about it.
struct StorageStandIn {
  DWORD attributes = 0;
  BOOL compressionWorks = TRUE;
  BOOL decryptionWorks = TRUE;
  BOOL informationWorks = TRUE;
  std::vector<USHORT> compressionStates;
  std::vector<std::wstring> decrypted;
};

StorageStandIn Storage(DWORD attributes, BOOL decryptionWorks = TRUE) {
  StorageStandIn storage;
  storage.attributes = attributes;
  storage.decryptionWorks = decryptionWorks;
  return storage;
}

template <class Body>
void WithStorage(StorageStandIn& storage, Body body) {
  const auto information = PATCH_IMPORT(ThisProgram(), GetFileInformationByHandle,
                                        [&](HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
                                          if (!storage.informationWorks) {
                                            return FailWith(ERROR_INVALID_FUNCTION, FALSE);
                                          }
                                          const BOOL read =
                                              REAL(GetFileInformationByHandle)(file, information);
                                          if (read)
                                            information->dwFileAttributes |= storage.attributes;
                                          return read;
                                        });
  const auto control = PATCH_IMPORT(
      ThisProgram(), DeviceIoControl,
      [&](HANDLE, DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize, DWORD*,
          OVERLAPPED*) {
        EXPECT_EQ(code, static_cast<DWORD>(FSCTL_SET_COMPRESSION));
        EXPECT_EQ(inputSize, 2u);
        EXPECT_EQ(output, nullptr);
        EXPECT_EQ(outputSize, 0u);
        storage.compressionStates.push_back(*static_cast<USHORT*>(input));
        if (storage.compressionWorks) storage.attributes &= ~FILE_ATTRIBUTE_COMPRESSED;
        return storage.compressionWorks ? TRUE : FailWith(ERROR_INVALID_FUNCTION, FALSE);
      });
  const auto decrypt =
      PATCH_IMPORT(ThisProgram(), DecryptFileW, [&](const wchar_t* path, DWORD reserved) {
        EXPECT_EQ(reserved, 0u);
        storage.decrypted.emplace_back(path);
        if (!storage.decryptionWorks) {
          return FailWith(ERROR_ACCESS_DENIED, FALSE);
        }
        storage.attributes &= ~FILE_ATTRIBUTE_ENCRYPTED;
        return TRUE;
      });
  body();
}

TEST(PlainFile, SwitchesOffInheritedCompression) {
  const ScratchFolder scratch;
  StorageStandIn storage = Storage(FILE_ATTRIBUTE_COMPRESSED);
  WithStorage(storage, [&] {
    HANDLE file = nullptr;
    EXPECT_EQ(CreatePlainFile(scratch.Path(L"a").c_str(), &file), 0u);
    CloseHandle(file);
    EXPECT_EQ(storage.compressionStates, std::vector<USHORT>{COMPRESSION_FORMAT_NONE});
    EXPECT_TRUE(storage.decrypted.empty());

    storage.attributes = FILE_ATTRIBUTE_COMPRESSED;
    storage.compressionWorks = FALSE;
    file = nullptr;
    EXPECT_EQ(CreatePlainFile(scratch.Path(L"b").c_str(), &file),
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(IsOnDisk(scratch.Path(L"b")));
    // Had the handle stayed open, the file could not be deleted.
    EXPECT_TRUE(DeleteFileW(scratch.Path(L"b").c_str()));

    EXPECT_EQ(OpenPlainFile(scratch.Path(L"a").c_str(), OPEN_EXISTING), nullptr);
    storage.compressionWorks = TRUE;
    const HandleHolder opened(OpenPlainFile(scratch.Path(L"a").c_str(), OPEN_EXISTING));
    EXPECT_TRUE(opened);
  });
}

TEST(PlainFile, DecryptsAFileThatCameOutEncrypted) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.Path(L"secret");
  StorageStandIn storage = Storage(FILE_ATTRIBUTE_ENCRYPTED);
  WithStorage(storage, [&] {
    HANDLE file = nullptr;
    EXPECT_EQ(CreatePlainFile(path.c_str(), &file), 0u);
    const HandleHolder owned(file);
    EXPECT_TRUE(owned);
    EXPECT_EQ(storage.decrypted, std::vector<std::wstring>{path});
    EXPECT_TRUE(storage.compressionStates.empty());
  });

  storage = Storage(FILE_ATTRIBUTE_ENCRYPTED, FALSE);
  WithStorage(storage, [&] {
    EXPECT_EQ(CreatePlainFile(scratch.Path(L"other").c_str()),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DeleteFileW(scratch.Path(L"other").c_str()));
  });
}

TEST(PlainFile, DecryptsAnEncryptedFileBeforeOpeningIt) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"secret", "data");
  StorageStandIn storage;
  WithStorage(storage, [&] {
    const auto attributes =
        PATCH_IMPORT(ThisProgram(), GetFileAttributesW, [&](const wchar_t* name) {
          return REAL(GetFileAttributesW)(name) | FILE_ATTRIBUTE_ENCRYPTED;
        });
    const HandleHolder opened(OpenPlainFile(path.c_str(), OPEN_EXISTING));
    EXPECT_TRUE(opened);
    EXPECT_EQ(storage.decrypted, std::vector<std::wstring>{path});
  });

  // A missing file reads as every attribute, so its decryption is tried, and fails.
  storage = Storage(0, FALSE);
  WithStorage(storage, [&] {
    const std::wstring missing = scratch.Path(L"missing");
    EXPECT_EQ(OpenPlainFile(missing.c_str(), OPEN_EXISTING), nullptr);
    EXPECT_EQ(storage.decrypted, std::vector<std::wstring>{missing});
    EXPECT_FALSE(IsOnDisk(missing));
  });
}

// An encrypted file is no plain file, whether its decryption failed (another program has it open)
// or its folder encrypted it as the open made it.
TEST(PlainFile, RefusesAFileThatStaysEncrypted) {
  const struct {
    const char* situation;
    bool exists;
    DWORD disposition;
    BOOL informationWorks;
    DWORD error;
  } cases[] = {
      {"decryption failed", true, OPEN_EXISTING, TRUE, ERROR_ACCESS_DENIED},
      {"decryption failed, no information", true, OPEN_EXISTING, FALSE, ERROR_ACCESS_DENIED},
      {"made in an encrypted folder", false, OPEN_ALWAYS, TRUE, ERROR_FILE_ENCRYPTED},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.situation);
    const ScratchFolder scratch;
    const std::wstring path = row.exists ? scratch.File(L"secret", "data") : scratch.Path(L"new");
    StorageStandIn storage = Storage(FILE_ATTRIBUTE_ENCRYPTED, FALSE);
    storage.informationWorks = row.informationWorks;
    WithStorage(storage, [&] {
      const auto attributes =
          PATCH_IMPORT(ThisProgram(), GetFileAttributesW, [&](const wchar_t* name) {
            return REAL(GetFileAttributesW)(name) | FILE_ATTRIBUTE_ENCRYPTED;
          });
      SetLastError(NO_ERROR);
      EXPECT_EQ(OpenPlainFile(path.c_str(), row.disposition), nullptr);
      EXPECT_EQ(GetLastError(), row.error);
    });
    // Nothing was left open.
    EXPECT_TRUE(HandleHolder(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
  }
}

TEST(PlainFile, SetsCompressionThroughTheFileSystem) {
  const ScratchFolder scratch;
  const HandleHolder file(CreateFileW(scratch.Path(L"f").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, CREATE_NEW, 0, nullptr));
  StorageStandIn storage;
  WithStorage(storage, [&] {
    EXPECT_EQ(SetCompression(file.Get(), COMPRESSION_FORMAT_DEFAULT), 1);
    storage.compressionWorks = FALSE;
    EXPECT_EQ(SetCompression(file.Get(), COMPRESSION_FORMAT_NONE), 0);
  });
  EXPECT_EQ(storage.compressionStates,
            (std::vector<USHORT>{COMPRESSION_FORMAT_DEFAULT, COMPRESSION_FORMAT_NONE}));
}

}  // namespace
}  // namespace orvelline
