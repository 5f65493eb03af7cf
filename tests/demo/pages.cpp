// Opens the property pages of a container, an archive and a mounted drive as the shell opens them,
// and saves a picture of each under build/, with the family's stand-in programs installed for the
// while.

#include "tests/demo/pages.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/memory/owned.h"
#include "shellext/server/class_id.h"
#include "tests/shellext/pages/page_sheet.h"
#include "tests/support/family.h"
#include "tests/support/scratch.h"
#include "tests/support/shell_selection.h"
#include "tests/support/stand_in_bus.h"

namespace orvelline {
namespace {

// Builds the 512-byte header by overwriting a zeroed block, so whatever is not set stays zero. The
// length holds only while each piece ends within the block.
std::string ContainerHeader(const std::wstring& owner, const std::wstring& description) {
  std::string bytes(512, '\0');
  const auto put = [&](size_t at, const std::string& piece) {
    bytes.replace(at, piece.size(), piece);
  };
  bytes[0] = 0x42;
  put(3, "VARNE94 ");
  // The order of the writes matters. At two bytes a character, an owner of 15 characters reaches
  // from 15 to 44, and the marker written next takes 43 and 44 back.
  put(15, Utf16Bytes(owner));
  put(43, "OV_KeyGenID");
  bytes[54] = 4;
  bytes[128] = 3;
  // Room for 33 characters before byte 128, set above, would be overwritten. The 25 used here end
  // at byte 111.
  put(62, Utf16Bytes(description));
  return bytes;
}

// The window as it is on the screen, as a 32-bit bitmap file.
void SavePicture(HWND window, const std::wstring& path) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height stores the top row first, so the pixels can go to the file in the order in
  // which they lie in memory.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* pixels = nullptr;
  const HDC screen = GetDC(nullptr);
  // The bitmap owns the memory that pixels points to, so the holder has to live until the pixels
  // are copied into the file's bytes.
  const BitmapHolder picture(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  const HDC dc = CreateCompatibleDC(screen);
  const HGDIOBJ previous = SelectObject(dc, picture.Get());
  // Wine's PrintWindow leaves the children out, so the picture is taken from the screen.
  BitBlt(dc, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  // The bitmap has to be out of the device context before that is deleted, so the previous one is
  // put back first.
  SelectObject(dc, previous);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);

  // Rows of 32-bit pixels need no padding, so the size is simply four bytes a pixel.
  const DWORD imageBytes = static_cast<DWORD>(width) * height * 4;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // The pixels start right behind the two headers, 14 and 40 bytes long, so at offset 54; there is
  // no colour table between them.
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + imageBytes;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  bytes.append(static_cast<const char*>(pixels), imageBytes);
  PutFile(path, bytes);
  std::printf("  saved %ls\n", path.c_str());
}

// Creates an object for the item, collects its pages in a sheet and saves a picture of it. It
// returns without a picture when the class cannot be created or no page was added, which is an
// ordinary outcome for an item the extension does not serve.
void ShowPage(const std::wstring& item, const std::wstring& picture) {
  ComHolder<IShellExtInit> object;
  if (FAILED(CoCreateInstance(kShellExtClassId, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(object.Put())))) {
    return;
  }
  object->Initialize(nullptr, FileDropObject({item}).Get(), nullptr);
  ComHolder<IShellPropSheetExt> pages;
  object->QueryInterface(IID_PPV_ARGS(pages.Put()));
  PageSheet sheet(pages.Get());
  std::printf("%ls: %zu page\n", item.c_str(), sheet.Added());
  if (!sheet.Added()) return;
  const HWND page = sheet.Page();
  if (!page) return;
  // The picture is copied from the screen, so the sheet has to be visible with no ordinary window
  // over it.
  SetWindowPos(sheet.Sheet(), HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  MSG message;
  // About 400 milliseconds of message handling let the sheet paint and take in messages that
  // arrive late; emptying the queue once would miss those.
  for (int round = 0; round < 20; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(20);
  }
  SavePicture(sheet.Sheet(), picture);
}

}  // namespace

void ShowPages(const std::wstring& pictureFolder) {
  const ScratchFolder scratch;
  const std::wstring folder = scratch.Folder(L"Quarne Apps\\Orvelline");
  const ScratchKey maker(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne", KEY_WOW64_32KEY);
  maker.Create(L"Orvelline\\8.0");
  maker.SetDword(L"Orvelline\\Algorithms\\a", L"AlgorithmID", 3);
  maker.SetText(L"Orvelline\\Algorithms\\a", L"DisplayName", L"Serpentine-256");
  maker.SetDword(L"Orvelline\\KeyGenerators\\k", L"KeyGenID", 7);
  const UninstallEntry entry(L"Orvelline", folder);
  const FamilyProgram main(L"Orvelline.exe", folder + L"\\Orvelline.exe");
  const FamilyProgram archiver(L"Pelloquin.exe", folder + L"\\Pelloquin.exe");
  archiver.SetExitCode(1);
  // The reply is little-endian UTF-16 with its byte order mark, and its lines alternate between a
  // name and its value: Files, then 128.
  archiver.SetReply("\xFF\xFE" + Utf16Bytes(L"Files\r\n128\r\nFolders\r\n6\r\nPacked size\r\n"
                                            L"1.4 MB\r\nOriginal size\r\n3.9 MB\r\nEncryption\r\n"
                                            L"Serpentine-256\r\nCreated\r\n29.12.2026 18:00\r\n"));

  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // Goes in as the room in the buffer, terminator included, and comes back as the length of the
  // name.
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  GetComputerNameW(computer, &size);
  // The owner in the header is this computer's own name, and 4096 zero bytes stand behind the
  // header as the body.
  const std::wstring container = scratch.File(
      L"Quarterly reports of the northern branch offices.qoc",
      ContainerHeader(computer, L"Quarterly reports of 2026") + std::string(4096, '\0'));
  const std::wstring archive = scratch.File(L"Photos of the trip.plq", "archive");

  ShowPage(container, pictureFolder + L"\\page-container.bmp");
  ShowPage(archive, pictureFolder + L"\\page-archive.bmp");

  // The container mounted read-only on a folder, as the product's driver tells.
  const ModuleHolder module(LoadLibraryW(L"C:\\Program Files\\Quarne\\Orvelline\\OVShExt.dll"));
  // Declared after the module's holder, so the bus is gone before that holder lets go of the
  // module it is attached to.
  StandInBus bus(module.Get());
  const std::wstring mountFolder = scratch.Folder(L"Reports");
  // The mount point is given with a closing backslash, while the page is asked for the folder
  // without one.
  bus.SetMounts({{mountFolder + L'\\', container, true}});
  ShowPage(mountFolder, pictureFolder + L"\\page-drive.bmp");
  CoFreeUnusedLibraries();
}

}  // namespace orvelline
