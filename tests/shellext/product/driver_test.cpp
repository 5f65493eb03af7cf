#include "shellext/product/driver.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/text/bounded_text.h"
#include "shellext/product/product_link.h"
#include "shellext/server/shell_ext.h"
#include "tests/support/import_patch.h"
#include "tests/support/resource_gauge.h"
#include "tests/support/scratch.h"
#include "tests/support/stand_in_bus.h"

namespace orvelline {
namespace {

using testing::ElementsAre;

constexpr wchar_t kUntouched[] = L"untouched";

// The request record as the device received it.
struct SentRequest {
  std::string bytes;

  uint32_t At(size_t offset) const {
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  }
  std::wstring Text(size_t offset) const {
    return reinterpret_cast<const wchar_t*>(bytes.data() + offset);
  }
  // Every byte outside the named ranges, which must all be zero.
  bool ZeroBesides(std::initializer_list<std::pair<size_t, size_t>> ranges) const {
    for (size_t i = 8; i < bytes.size(); ++i) {
      bool named = false;
      for (const auto& [from, size] : ranges) named = named || (i >= from && i < from + size);
      if (!named && bytes[i] != 0) return false;
    }
    return true;
  }
};

class DriverInterface : public testing::Test {
 protected:
  SentRequest Sent() const { return {bus.LastRequest()}; }

  StandInBus bus{ThisProgram()};
  ScratchFolder scratch;
};

TEST_F(DriverInterface, SendsAFolderWithOneTrailingBackslashAndADriveRootAsItIs) {
  const std::wstring folder = scratch.Folder(L"mnt");
  // Lengths around the last one that still gets a backslash: 258 and 259 characters.
  const std::wstring room = scratch.Path() + L'\\';
  const std::wstring longest = scratch.Folder(std::wstring(258 - room.size(), L'a'));
  const std::wstring tooLong = scratch.Folder(std::wstring(259 - room.size(), L'b'));
  struct Case {
    std::wstring given, sent;
  };
  for (const Case& c : {Case{L"C:\\", L"C:\\"}, Case{L"C:", L"C:"}, Case{folder, folder + L'\\'},
                        Case{folder + L'\\', folder + L'\\'}, Case{longest, longest + L'\\'},
                        Case{tooLong, tooLong}}) {
    bus.SetMounts({{c.sent, L"C:\\c\\box.qoc"}});
    wchar_t container[MAX_PATH] = L"";
    EXPECT_TRUE(DrvQueryFolder(container, c.given.c_str())) << ToUtf8(c.given);
    EXPECT_STREQ(container, L"C:\\c\\box.qoc");
    const SentRequest sent = Sent();
    EXPECT_EQ(sent.bytes.substr(0, 8), "VARNE97 ");
    EXPECT_EQ(sent.At(12), 1520u);
    EXPECT_EQ(sent.At(20), 2u);
    EXPECT_EQ(sent.At(24), 2u);
    EXPECT_EQ(sent.Text(556), c.sent);
    EXPECT_TRUE(sent.ZeroBesides({{12, 4}, {20, 8}, {556, 520}}));
  }
}

// Wine can make no junction, so the folder is made one by the two calls that tell it apart.
TEST_F(DriverInterface, SendsAJunctionAsTheFolderWhereItLeads) {
  const std::wstring junction = scratch.Folder(L"junction");
  const std::wstring target = scratch.Folder(L"volume");
  const auto search = PATCH_IMPORT(ThisProgram(), FindFirstFileW,
                                   [&](const wchar_t* path, WIN32_FIND_DATAW* found) {
                                     const HANDLE result = REAL(FindFirstFileW)(path, found);
                                     if (result != INVALID_HANDLE_VALUE && path == junction)
                                       found->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
                                     return result;
                                   });
  std::wstring finalPath = L"\\\\?\\" + target;
  const auto final = PATCH_EXPORT(ThisProgram(), GetFinalPathNameByHandleW,
                                  [&](HANDLE, wchar_t* buffer, DWORD size, DWORD flags) -> DWORD {
                                    if (flags != 0 || finalPath.empty())
                                      return FailWith(ERROR_INVALID_FUNCTION, 0);
                                    if (finalPath.size() >= size)
                                      return static_cast<DWORD>(finalPath.size() + 1);
                                    finalPath.copy(buffer, finalPath.size());
                                    buffer[finalPath.size()] = L'\0';
                                    return static_cast<DWORD>(finalPath.size());
                                  });
  bus.SetMounts({{target + L'\\', L"C:\\c\\volume.qoc"}, {junction + L'\\', L"C:\\c\\j.qoc"}});
  wchar_t container[MAX_PATH] = L"";
  EXPECT_TRUE(DrvQueryFolder(container, junction.c_str()));
  EXPECT_STREQ(container, L"C:\\c\\volume.qoc");
  EXPECT_EQ(Sent().Text(556), target + L'\\');

  // Where the final path cannot be had, the junction goes as it is.
  finalPath.clear();
  EXPECT_TRUE(DrvQueryFolder(container, junction.c_str()));
  EXPECT_STREQ(container, L"C:\\c\\j.qoc");
}

TEST_F(DriverInterface, AsksNothingForAFileAMissingPathOrAPathThatDoesNotFitItsField) {
  const std::wstring file = scratch.File(L"plain.txt", "x");
  const std::wstring full = scratch.Path() + L'\\';
  const std::wstring tooLong = scratch.Folder(std::wstring(260 - full.size(), L'c'));
  bus.SetMounts({{file + L'\\', L"C:\\c\\box.qoc"}, {tooLong.substr(0, 259), L"C:\\c\\x.qoc"}});
  for (const std::wstring& path : {file, scratch.Path(L"missing"), tooLong, std::wstring()}) {
    wchar_t container[MAX_PATH] = L"untouched";
    EXPECT_FALSE(DrvQueryFolder(container, path.c_str())) << ToUtf8(path);
    EXPECT_STREQ(container, kUntouched);
  }
  EXPECT_FALSE(DrvQueryFolder(nullptr, nullptr));
  EXPECT_EQ(bus.Requests(), 0u);
}

TEST_F(DriverInterface, ReadsARefusalOrAnUnsignedAnswerAsNo) {
  const std::wstring folder = scratch.Folder(L"mnt");
  bus.SetMounts({{L"C:\\", L"C:\\c\\box.qoc"}});
  wchar_t container[MAX_PATH] = L"untouched";
  EXPECT_FALSE(DrvQueryFolder(container, folder.c_str()));
  EXPECT_EQ(bus.Requests(), 1u);

  bus.SetReply(bus::Reply::kWithoutSignature);
  EXPECT_FALSE(DrvQueryFolder(container, L"C:\\"));
  EXPECT_EQ(bus.Requests(), 1u);
  EXPECT_STREQ(container, kUntouched);
  EXPECT_FALSE(DrvQueryFolder(nullptr, L"C:\\"));
}

TEST_F(DriverInterface, TellsWhereAContainerIsMountedAndWhetherReadOnly) {
  bus.SetMounts({{L"X:\\", L"C:\\c\\one.qoc", true}, {L"C:\\mnt\\two\\", L"C:\\c\\two.qoc"}});
  struct Case {
    const wchar_t* container;
    bool mounted;
    const wchar_t* mountPoint;
    bool readOnly;
  };
  for (const Case& c : {Case{L"C:\\c\\one.qoc", true, L"X:\\", true},
                        Case{L"c:\\C\\TWO.qoc", true, L"C:\\mnt\\two\\", false},
                        Case{L"C:\\c\\three.qoc", false, kUntouched, false}}) {
    wchar_t mountPoint[MAX_PATH] = L"untouched";
    bool readOnly = false;
    EXPECT_EQ(DrvQueryMountPoint(mountPoint, c.container, &readOnly), c.mounted);
    EXPECT_STREQ(mountPoint, c.mountPoint);
    EXPECT_EQ(readOnly, c.readOnly);
    EXPECT_EQ(Sent().Text(36), std::wstring(L"\\??\\") + c.container);
    EXPECT_TRUE(Sent().ZeroBesides({{12, 4}, {20, 8}, {36, 520}}));
    EXPECT_EQ(DrvQueryMountPoint(nullptr, c.container, nullptr), c.mounted);
  }
  EXPECT_TRUE(g_productLink.GetMountInfo(nullptr, L"C:\\c\\one.qoc", nullptr));
}

TEST_F(DriverInterface, KeepsWhereThePagesContainerIsMounted) {
  bus.SetMounts({{L"X:\\", L"C:\\c\\page.qoc", true}, {L"Y:\\", L"C:\\c\\other.qoc"}});
  const ComHolder<CShellExt> extension(new CShellExt);
  extension->AddRef();
  StrCopyW(extension->m_pageFile, L"C:\\c\\page.qoc", MAX_PATH, Terminator::kForce);
  EXPECT_TRUE(extension->GetContainerMountInfo(nullptr));
  EXPECT_STREQ(extension->m_pageDrive, L"X:\\");
  EXPECT_TRUE(extension->m_pageReadOnly);
  EXPECT_TRUE(extension->GetContainerMountInfo(L"C:\\c\\other.qoc"));
  EXPECT_STREQ(extension->m_pageDrive, L"Y:\\");
  EXPECT_FALSE(extension->m_pageReadOnly);
  EXPECT_FALSE(extension->GetContainerMountInfo(L"C:\\c\\none.qoc"));
  EXPECT_STREQ(extension->m_pageDrive, L"Y:\\");
}

TEST_F(DriverInterface, SendsAContainerPathOnlyWhenItFitsWithItsPrefixAndTerminator) {
  const std::wstring fits = L"C:\\" + std::wstring(252, L'f');
  const std::wstring tooLong = fits + L'g';
  ASSERT_EQ(fits.size(), 255u);
  bus.SetMounts({{L"X:\\", fits}, {L"Y:\\", tooLong}});
  wchar_t mountPoint[MAX_PATH];
  EXPECT_TRUE(DrvQueryMountPoint(mountPoint, fits.c_str(), nullptr));
  EXPECT_STREQ(mountPoint, L"X:\\");
  EXPECT_EQ(bus.Requests(), 1u);
  EXPECT_FALSE(DrvQueryMountPoint(mountPoint, tooLong.c_str(), nullptr));
  EXPECT_EQ(bus.Requests(), 1u);
  EXPECT_FALSE(DrvQueryMountPoint(mountPoint, nullptr, nullptr));

  wchar_t field[MAX_PATH];
  EXPECT_FALSE(PrefixNtPath(field, L"C:\\x", 8));
  EXPECT_TRUE(PrefixNtPath(field, L"C:\\x", 9));
  EXPECT_STREQ(field, L"\\??\\C:\\x");
}

TEST_F(DriverInterface, RefusesAnAnswerWhoseTextIsNotTerminatedInItsField) {
  const std::wstring folder = scratch.Folder(L"mnt");
  const std::wstring fullMountPoint = L"C:\\" + std::wstring(257, L'm');
  const std::wstring fullContainer = L"C:\\" + std::wstring(253, L'c');
  bus.SetMounts({{fullMountPoint, L"C:\\c\\one.qoc"}, {folder + L'\\', fullContainer}});
  wchar_t text[MAX_PATH] = L"untouched";
  bool readOnly = true;
  EXPECT_FALSE(DrvQueryMountPoint(text, L"C:\\c\\one.qoc", &readOnly));
  EXPECT_FALSE(DrvQueryFolder(text, folder.c_str()));
  EXPECT_STREQ(text, kUntouched);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(bus.Requests(), 2u);
}

TEST_F(DriverInterface, RefusesAFoldersContainerThatIsNoNtPath) {
  const std::wstring folder = scratch.Folder(L"mnt");
  struct Case {
    const wchar_t* prefix;
    const wchar_t* container;
    bool answered;
  };
  for (const Case& c :
       {Case{L"\\??\\", L"C:\\c\\box.qoc", true}, Case{L"", L"C:\\c\\box.qoc", false},
        Case{L"\\\\?\\", L"C:\\c\\box.qoc", false}, Case{L"\\??\\", L"", false},
        Case{L"", L"\\??", false}}) {
    bus.SetMounts({{folder + L'\\', c.container, false, c.prefix}});
    wchar_t container[MAX_PATH] = L"untouched";
    EXPECT_EQ(DrvQueryFolder(container, folder.c_str()), c.answered) << ToUtf8(c.prefix);
    EXPECT_STREQ(container, c.answered ? c.container : kUntouched);
    EXPECT_EQ(bus.Requests(), 1u);
  }
}

// Every request opens the device anew, and no outcome leaves it open.
TEST_F(DriverInterface, ClosesTheDeviceWhateverTheAnswer) {
  const std::wstring folder = scratch.Folder(L"mnt");
  const auto ask = [&] {
    wchar_t text[MAX_PATH];
    uint32_t value = 0;
    DrvQueryFolder(text, folder.c_str());
    DrvQueryMountPoint(text, L"C:\\c\\one.qoc", nullptr);
    DrvQueryMountPoint(text, L"C:\\c\\none.qoc", nullptr);
    DrvQueryValue(&value);
    DrvRequest0();
  };
  const std::vector<BusMount> answers[] = {
      {{folder + L'\\', L"C:\\c\\one.qoc"}, {L"X:\\", L"C:\\c\\one.qoc"}},
      {{folder + L'\\', std::wstring(300, L'c')}, {std::wstring(300, L'm'), L"C:\\c\\one.qoc"}},
  };
  ask();
  const long before = MeasureUse().handles;
  for (const auto& mounts : answers) {
    bus.SetMounts(mounts);
    for (const bus::Reply reply : {bus::Reply::kNormal, bus::Reply::kWithoutSignature}) {
      bus.SetReply(reply);
      for (int i = 0; i < 10; ++i) ask();
    }
  }
  EXPECT_EQ(bus.Requests(), 10u * 5u);
  EXPECT_EQ(MeasureUse().handles, before);
}

TEST_F(DriverInterface, FillsAndReportsTheOtherFunctionsAndTheValueQuery) {
  bus.SetValues(0x12345678, 77);
  uint32_t value = 1;
  EXPECT_TRUE(DrvQueryValue(&value));
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(g_productLink.QueryDriverValue(), 0x12345678u);

  EXPECT_EQ(DrvRequest0(), 77u);
  EXPECT_EQ(Sent().At(20), 0u);
  EXPECT_EQ(Sent().At(24), 0u);
  EXPECT_TRUE(Sent().ZeroBesides({{12, 4}}));

  DrvRequestRecord record;
  std::memset(&record, 0xAA, sizeof record);
  EXPECT_TRUE(DrvRequest1(5, &record));
  EXPECT_EQ(std::string(record.signature, 8), "VN06CXX ");
  EXPECT_THAT((std::array{Sent().At(20), Sent().At(24), Sent().At(28)}), ElementsAre(1, 2, 5));
  EXPECT_TRUE(Sent().ZeroBesides({{12, 4}, {20, 12}}));
  EXPECT_TRUE(DrvRequest8(9, &record));
  EXPECT_THAT((std::array{Sent().At(20), Sent().At(28), Sent().At(32)}), ElementsAre(8, 0, 9));
}

TEST_F(DriverInterface, AnswersNoToEveryQueryWithoutTheDriver) {
  const std::wstring folder = scratch.Folder(L"mnt");
  bus.SetMounts({{folder + L'\\', L"C:\\c\\one.qoc"}});
  bus.SetValues(3, 4);
  bus.Stop();
  wchar_t text[MAX_PATH] = L"untouched";
  EXPECT_FALSE(g_productLink.GetDriveContainer(text, folder.c_str()));
  EXPECT_FALSE(DrvQueryMountPoint(text, L"C:\\c\\one.qoc", nullptr));
  EXPECT_STREQ(text, kUntouched);
  uint32_t value = 1;
  EXPECT_FALSE(DrvQueryValue(&value));
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(g_productLink.QueryDriverValue(), 0u);
  EXPECT_EQ(DrvRequest0(), 0u);
  DrvRequestRecord record;
  EXPECT_FALSE(DrvRequest1(1, &record));
}

TEST(DriverDevicePath, IsChosenByTheWindowsVersion) {
  EXPECT_STREQ(g_driverDevicePath, L"\\\\.\\OVBUS");
  struct Case {
    DWORD major, platform;
    const wchar_t* device;
  };
  for (const Case& c : {Case{10, VER_PLATFORM_WIN32_NT, L"\\\\.\\OVBUS"},
                        Case{5, VER_PLATFORM_WIN32_WINDOWS, L"\\\\.\\OVBUS"},
                        Case{4, VER_PLATFORM_WIN32_NT, L"\\\\.\\OVDISK"},
                        Case{4, VER_PLATFORM_WIN32_WINDOWS, L"\\\\.\\ovline.vxd"}}) {
    const auto patch = PATCH_IMPORT(ThisProgram(), GetVersionExA, [&](OSVERSIONINFOA* version) {
      if (version->dwOSVersionInfoSize != 148) return FALSE;
      version->dwMajorVersion = c.major;
      version->dwPlatformId = c.platform;
      return TRUE;
    });
    EXPECT_STREQ(SelectDriverDevicePath(), c.device);
  }
}

}  // namespace
}  // namespace orvelline
