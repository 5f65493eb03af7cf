#include "services/files/volumes.h"

#include <winnetwk.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

// Wine names its volumes after their drive letters, and gives drive C: the first disk device.
std::wstring VolumeOf(const wchar_t* root) {
  wchar_t name[MAX_PATH];
  Require(GetVolumeNameForVolumeMountPointW(root, name, MAX_PATH), "naming a volume");
  return name;
}

std::wstring DeviceOf(const wchar_t* drive) {
  wchar_t device[MAX_PATH];
  Require(QueryDosDeviceW(drive, device, MAX_PATH), "asking for a drive's device");
  return device;
}

TEST(Volumes, PathRootsOfDriveUncAndDevicePaths) {
  const struct {
    std::wstring path;
    const wchar_t* root;  // Null: none found.
  } cases[] = {
      {LR"(d:\dir\file)", LR"(D:\)"},
      {L"c:", LR"(C:\)"},
      {LR"(\\server\share\dir)", LR"(\\server\share\)"},
      {LR"(\\server\share)", LR"(\\server\share\)"},
      // The final path of every item on a share, or on a drive mapped to one, is in long form.
      {LR"(\\?\UNC\server\share\dir\file)", LR"(\\?\UNC\server\share\)"},
      {LR"(\\?\unc\server\share)", LR"(\\?\unc\server\share\)"},
      {LR"(\\?\C:\dir)", LR"(\\?\C:\)"},
      {LR"(\\?\UNC\server)", nullptr},
      {LR"(\\?\UNC\)", nullptr},
      {LR"(\\server)", nullptr},
      {LR"(\\server\)", nullptr},
      {LR"(\\server\\dir)", nullptr},
      {LR"(\\\share\dir)", nullptr},
      {LR"(dir\file)", nullptr},
      {LR"(\)", nullptr},
      {LR"(\dir\file\x)", nullptr},
      {DeviceOf(L"C:") + LR"(\windows)", LR"(C:\)"},
      {LR"(\\server\)" + std::wstring(300, L's') + LR"(\dir)", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    wchar_t root[MAX_PATH] = L"untouched";
    EXPECT_EQ(GetPathRoot(root, row.path.c_str()), row.root != nullptr);
    EXPECT_STREQ(root, row.root ? row.root : L"untouched");
    cWCS rootString(L"untouched");
    EXPECT_EQ(GetPathRootWCS(rootString, row.path.c_str()), row.root != nullptr);
    EXPECT_STREQ(rootString.Text(), row.root ? row.root : L"untouched");
  }

  wchar_t inPlace[MAX_PATH] = LR"(\\server\share\dir\file)";
  EXPECT_TRUE(GetPathRoot(inPlace));
  EXPECT_STREQ(inPlace, LR"(\\server\share\)");
}

// A delete or a move of a root would take every file of its volume, in whichever form it is named.
TEST(Volumes, VolumeRootsAreToldInEveryFormOfTheirPath) {
  const struct {
    const wchar_t* path;
    bool root;
  } cases[] = {
      {LR"(C:\)", true},
      {LR"(C:\windows\..)", true},
      {LR"(C:\windows)", false},
      {LR"(\\server\share)", true},
      {LR"(\\server\share\dir)", false},
      {LR"(\\server\)", false},
      {LR"(\\?\UNC\server\share\)", true},
      {LR"(\\?\unc\server\share)", true},
      {LR"(\\.\UNC\server\share)", true},
      {LR"(\\?\UNC\server\share\dir)", false},
      {LR"(\\?\UNC\)", false},
      {LR"(\\?\C:\)", true},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(IsVolumeRootPath(row.path), row.root) << ToUtf8(row.path);
  }
}

TEST(Volumes, DevicePathsMatchTheWholeVolumeNumber) {
  // Drive C: is volume 30 here, and Z: volume 3.
  const auto patch = PATCH_EXPORT(ThisProgram(), QueryDosDeviceW,
                                  [](const wchar_t* drive, wchar_t* target, DWORD size) -> DWORD {
                                    const std::wstring_view device =
                                        std::wstring_view(drive) == L"C:"
                                            ? LR"(\Device\HarddiskVolume30)"
                                            : LR"(\Device\HarddiskVolume3)";
                                    if (size < device.size() + 2) return 0;
                                    device.copy(target, device.size());
                                    target[device.size()] = target[device.size() + 1] = 0;
                                    return static_cast<DWORD>(device.size() + 2);
                                  });
  const struct {
    const wchar_t* device;
    int size;
    const wchar_t* path;  // Null: not converted.
  } cases[] = {
      {LR"(\Device\HarddiskVolume3\dir)", MAX_PATH, LR"(Z:\dir)"},
      {LR"(\Device\HarddiskVolume30\dir\file)", MAX_PATH, LR"(C:\dir\file)"},
      {LR"(\DEVICE\HARDDISKVOLUME3\dir)", MAX_PATH, nullptr},
      {LR"(\Device\HarddiskVolume3)", MAX_PATH, nullptr},
      {LR"(\Device\HarddiskVolume4\dir)", MAX_PATH, nullptr},
      {LR"(\Device\Floppy0\dir)", MAX_PATH, nullptr},
      {LR"(\Device\HarddiskVolume3\dir)", 7, LR"(Z:\dir)"},
      {LR"(\Device\HarddiskVolume3\dir)", 6, nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.device);
    wchar_t path[MAX_PATH] = L"untouched";
    EXPECT_EQ(DevicePathToDosPath(path, row.size, row.device), row.path != nullptr);
    EXPECT_STREQ(path, row.path ? row.path : L"untouched");
  }
  wchar_t root[MAX_PATH];
  EXPECT_TRUE(GetPathRoot(root, LR"(\Device\HarddiskVolume3\dir)"));
  EXPECT_STREQ(root, LR"(Z:\)");
}

TEST(Volumes, VolumeNamesFallBackToTheDeviceFormOfADrive) {
  const std::wstring volumeOfC = VolumeOf(LR"(C:\)");
  const struct {
    std::wstring path;
    DWORD size;
    bool named;
    std::wstring name;
    DWORD error;  // 0: left as it was.
  } cases[] = {
      {L"C:", MAX_PATH, true, volumeOfC, 0},
      {LR"(C:\)", MAX_PATH, true, volumeOfC, 0},
      {L"q:", MAX_PATH, true, LR"(\\.\Q:)", 1},
      {L"q:", 6, false, L"", 1},
      {L"1:", MAX_PATH, false, L"", 1},
      {L"", MAX_PATH, false, L"", kErrorEmptyPath},
      {LR"(C:\)" + std::wstring(256, L'd'), MAX_PATH, false, L"", kErrorPathTooLong},
      {LR"(C:\)" + std::wstring(255, L'd'), MAX_PATH, false, L"", kErrorNoRoomForBackslash},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    wchar_t name[MAX_PATH] = L"";
    DWORD error = 0;
    EXPECT_EQ(GetVolumeNameForPath(name, row.size, row.path.c_str(), &error), row.named);
    if (row.named) EXPECT_EQ(name, row.name);
    // 1 stands for whatever Windows said.
    if (row.error == 1) {
      EXPECT_NE(error, 0u);
    } else {
      EXPECT_EQ(error, row.error);
    }
  }
}

TEST(Volumes, DrivesOfAVolumeAreListedWithOrWithoutTheSystemsList) {
  std::wstring volumeOfZ = VolumeOf(LR"(Z:\)");
  wchar_t root[MAX_PATH];
  DWORD length = 0;
  EXPECT_TRUE(GetDriveForVolume(volumeOfZ.c_str(), root, MAX_PATH, &length));
  EXPECT_STREQ(root, LR"(Z:\)");
  EXPECT_EQ(length, 3u);
  EXPECT_FALSE(
      GetDriveForVolume(LR"(\\?\Volume{12345678-0000-0000-0000-000000000000}\)", root, MAX_PATH));

  // Without its trailing backslash the name is completed first.
  volumeOfZ.pop_back();
  wchar_t list[MAX_PATH];
  std::wmemset(list, L'?', MAX_PATH);
  EXPECT_TRUE(GetVolumePathNamesForVolume(volumeOfZ.c_str(), list, MAX_PATH, &length));
  EXPECT_EQ(std::wstring_view(list, 5), std::wstring_view(L"Z:\\\0\0", 5));
}

TEST(Volumes, ListOfOneDriveWhereTheSystemCannotList) {
  const HiddenExport hidden(ThisProgram(), "GetVolumePathNamesForVolumeNameW");
  wchar_t list[MAX_PATH];
  std::wmemset(list, L'?', MAX_PATH);
  DWORD length = 0;
  EXPECT_TRUE(GetVolumePathNamesForVolume(VolumeOf(LR"(C:\)").c_str(), list, MAX_PATH, &length));
  EXPECT_EQ(std::wstring_view(list, 5), std::wstring_view(L"C:\\\0\0", 5));
  EXPECT_EQ(length, 3u);
  EXPECT_FALSE(GetVolumePathNamesForVolume(VolumeOf(LR"(C:\)").c_str(), list, 4, &length));
}

TEST(Volumes, MappedDrivesNameTheirShare) {
  const auto patch = PATCH_EXPORT(ThisProgram(), WNetGetConnectionW,
                                  [](const wchar_t* local, wchar_t* remote, DWORD* size) -> DWORD {
                                    const std::wstring_view share = LR"(\\server\share)";
                                    if (std::wstring_view(local) != L"X:")
                                      return ERROR_NOT_CONNECTED;
                                    if (*size <= share.size()) {
                                      *size = static_cast<DWORD>(share.size() + 1);
                                      return ERROR_MORE_DATA;
                                    }
                                    share.copy(remote, share.size());
                                    remote[share.size()] = 0;
                                    return NO_ERROR;
                                  });
  wchar_t remote[MAX_PATH];
  DWORD size = MAX_PATH;
  EXPECT_EQ(CallWNetGetConnection(L"X:", remote, &size), DWORD{NO_ERROR});
  EXPECT_STREQ(remote, LR"(\\server\share)");
  EXPECT_EQ(CallWNetGetConnection(L"C:", remote, &size), DWORD{ERROR_NOT_CONNECTED});
}

TEST(Volumes, MappedDrivesAreUnknownWithoutTheNetworkProvider) {
  const HiddenExport hidden(ThisProgram(), "WNetGetConnectionW");
  wchar_t remote[MAX_PATH];
  DWORD size = MAX_PATH;
  EXPECT_EQ(CallWNetGetConnection(L"X:", remote, &size), kNotBound);
}

TEST(Volumes, QuietVolumeQueriesRaiseNoSystemDialog) {
  std::vector<UINT> modesSeen;
  const auto patch =
      PATCH_IMPORT(ThisProgram(), GetVolumeInformationW,
                   [&](const wchar_t* root, wchar_t* volume, DWORD volumeSize, DWORD* serial,
                       DWORD* component, DWORD* flags, wchar_t* fileSystem, DWORD fileSystemSize) {
                     modesSeen.push_back(GetThreadErrorMode());
                     return REAL(GetVolumeInformationW)(root, volume, volumeSize, serial, component,
                                                        flags, fileSystem, fileSystemSize);
                   });
  Require(SetThreadErrorMode(0, nullptr), "clearing the error mode");
  wchar_t fileSystem[MAX_PATH];
  for (bool quiet : {true, false}) {
    EXPECT_TRUE(GetVolumeInfo(LR"(C:\)", nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                              MAX_PATH, quiet));
    EXPECT_EQ(GetThreadErrorMode(), 0u);
  }
  EXPECT_EQ(modesSeen, (std::vector<UINT>{SEM_FAILCRITICALERRORS, 0}));
}

// Plays a volume whose file system has the given name.
auto FileSystemNamed(const wchar_t* name) {
  return PATCH_IMPORT(
      ThisProgram(), GetVolumeInformationW,
      [name](const wchar_t* root, wchar_t* volume, DWORD volumeSize, DWORD* serial,
             DWORD* component, DWORD* flags, wchar_t* fileSystem, DWORD fileSystemSize) {
        const BOOL answered = REAL(GetVolumeInformationW)(
            root, volume, volumeSize, serial, component, flags, fileSystem, fileSystemSize);
        if (answered) wcsncpy_s(fileSystem, fileSystemSize, name, _TRUNCATE);
        return answered;
      });
}

TEST(Volumes, FileSystemNamesMatchByTheirStart) {
  EXPECT_TRUE(IsFileSystem(LR"(C:\)", L"NTFS"));
  EXPECT_TRUE(IsFileSystem(LR"(C:\)", L"NT"));
  EXPECT_FALSE(IsFileSystem(LR"(C:\)", L"ntfs"));
  EXPECT_FALSE(IsFileSystem(LR"(C:\)", L"FAT"));
  EXPECT_FALSE(IsFileSystem(LR"(Q:\)", L"NTFS"));

  const auto fat32 = FileSystemNamed(L"FAT32");
  EXPECT_FALSE(IsFileSystem(LR"(C:\)", L"NTFS"));
  EXPECT_TRUE(IsFileSystem(LR"(C:\)", L"FAT"));
}

TEST(Volumes, NfsSharesAreToldByTheirFileSystem) {
  // \\nfs\share stands for the scratch folder, whose volume answers for the roots in `roots`.
  const ScratchFolder scratch;
  scratch.File(LR"(dir\file.txt)");
  const std::wstring_view share = LR"(\\nfs\share)";
  const auto redirect = PATCH_IMPORT(
      ThisProgram(), FindFirstFileW, [&](const wchar_t* path, WIN32_FIND_DATAW* found) {
        const std::wstring_view asked(path);
        const std::wstring local = asked.starts_with(share)
                                       ? scratch.Path() + std::wstring(asked.substr(share.size()))
                                       : std::wstring(asked);
        return REAL(FindFirstFileW)(local.c_str(), found);
      });
  std::vector<std::wstring> roots;
  const wchar_t* fileSystem = L"NFS";
  const auto volumes = PATCH_IMPORT(
      ThisProgram(), GetVolumeInformationW,
      [&](const wchar_t* root, wchar_t*, DWORD, DWORD*, DWORD*, DWORD*, wchar_t* name, DWORD size) {
        if (std::ranges::find(roots, root) == roots.end()) {
          return FailWith(ERROR_DIR_NOT_ROOT, FALSE);
        }
        wcsncpy_s(name, size, fileSystem, _TRUNCATE);
        return TRUE;
      });

  const struct {
    const wchar_t* path;
    std::vector<std::wstring> roots;
    const wchar_t* fileSystem;
    const wchar_t* root;  // Null: not on NFS.
  } cases[] = {
      {LR"(\\nfs\share\dir\file.txt)", {LR"(\\nfs\share\dir\)"}, L"NFS", LR"(\\nfs\share\dir\)"},
      {LR"(\\nfs\share\dir\file.txt)", {LR"(\\nfs\share\)"}, L"NFS", LR"(\\nfs\share\)"},
      {LR"(\\nfs\share\dir)", {LR"(\\nfs\share\dir)"}, L"NFS", LR"(\\nfs\share\dir)"},
      {LR"(\\nfs\share\dir\file.txt)", {LR"(\\nfs\share\dir\)"}, L"NFS4", nullptr},
      {LR"(\\nfs\share\dir\file.txt)", {}, L"NFS", nullptr},
      {LR"(\\nfs\share\missing.txt)", {LR"(\\nfs\share\)"}, L"NFS", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    roots = row.roots;
    fileSystem = row.fileSystem;
    wchar_t root[MAX_PATH] = L"untouched";
    EXPECT_EQ(IsNfsPath(row.path, root), row.root != nullptr);
    EXPECT_STREQ(root, row.root ? row.root : L"untouched");
  }
  roots = {LR"(C:\)"};
  EXPECT_FALSE(IsNfsPath(LR"(C:\windows)"));
}

TEST(Volumes, RootFolderOfAPathOnADrive) {
  const wchar_t* path = LR"(C:\windows\system32\file)";
  wchar_t root[MAX_PATH] = L"";
  wchar_t volume[MAX_PATH] = L"";
  const wchar_t* rest = nullptr;
  EXPECT_TRUE(GetRootFolder(root, path, true, volume, &rest));
  EXPECT_STREQ(root, LR"(C:\)");
  EXPECT_EQ(volume, VolumeOf(LR"(C:\)"));
  EXPECT_EQ(rest, path + 2);
  EXPECT_TRUE(GetRootFolder(nullptr, path, true));
}

// Where Windows cannot say which volume a path is on, the path is walked back to a mount point.
TEST(Volumes, RootFolderOfAFolderMountedVolume) {
  const HiddenExport noPathNames(ThisProgram(), "GetVolumePathNameW");
  const std::wstring mounted = LR"(\\?\Volume{00000000-0000-0000-0000-0000000000aa}\)";
  const auto patch =
      PATCH_EXPORT(ThisProgram(), GetVolumeNameForVolumeMountPointW,
                   [&](const wchar_t* mountPoint, wchar_t* name, DWORD size) {
                     if (std::wstring_view(mountPoint) != LR"(C:\mnt\)") {
                       return REAL(GetVolumeNameForVolumeMountPointW)(mountPoint, name, size);
                     }
                     wcsncpy_s(name, size, mounted.c_str(), _TRUNCATE);
                     return TRUE;
                   });
  const struct {
    const wchar_t* path;
    const wchar_t* root;
    std::wstring volume;
    size_t restAt;
  } cases[] = {
      {LR"(C:\mnt\dir\file)", LR"(C:\mnt\)", mounted, 6},
      {LR"(C:\mnt)", LR"(C:\mnt)", mounted, 6},
      {LR"(C:\other\file)", LR"(C:\)", VolumeOf(LR"(C:\)"), 2},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    wchar_t root[MAX_PATH] = L"";
    wchar_t volume[MAX_PATH] = L"";
    const wchar_t* rest = nullptr;
    EXPECT_TRUE(GetRootFolder(root, row.path, true, volume, &rest));
    EXPECT_STREQ(root, row.root);
    EXPECT_EQ(volume, row.volume);
    EXPECT_EQ(rest, row.path + row.restAt);
  }
  wchar_t root[MAX_PATH] = L"";
  EXPECT_FALSE(GetRootFolder(root, LR"(\\nowhere\share\file)", true));
}

TEST(Volumes, RootFolderThatCannotBeFoundIsShownUnlessQuiet) {
  const HiddenExport noPathNames(ThisProgram(), "GetVolumePathNameW");
  const MessageBoxes boxes;
  wchar_t root[MAX_PATH] = L"";
  EXPECT_FALSE(GetRootFolder(root, LR"(\\nowhere\share\100%s)", true));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(GetRootFolder(root, LR"(\\nowhere\share\100%s)", false));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, L"Get Disk Info");
  EXPECT_EQ(boxes.Shown()[0].text,
            L"Root folder is not found for path\n'\\\\nowhere\\share\\100%s'");
}

TEST(Volumes, StreamNamesFollowTheLastBackslash) {
  const struct {
    const wchar_t* path;
    bool isStream;
    int position;  // -1: none.
    const wchar_t* file;
    const wchar_t* stream;
  } cases[] = {
      {LR"(d:\dir\file.txt:info)", true, 15, LR"(d:\dir\file.txt)", L":info"},
      {LR"(d:\dir\file.txt::$DATA)", false, 15, LR"(d:\dir\file.txt)", L"::$DATA"},
      {LR"(d:\dir:x\file)", false, -1, L"", L""},
      {LR"(d:\dir\file.txt)", false, -1, L"", L""},
      {L"file:s", true, 4, L"file", L":s"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    int position = -1;
    wchar_t file[MAX_PATH] = L"";
    wchar_t stream[MAX_PATH] = L"";
    EXPECT_EQ(SplitStreamName(row.path, &position, file, stream), row.isStream);
    EXPECT_EQ(position, row.position);
    EXPECT_STREQ(file, row.file);
    EXPECT_STREQ(stream, row.stream);
  }
  EXPECT_TRUE(SplitStreamName(LR"(d:\a:b)", nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace orvelline
