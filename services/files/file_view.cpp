#include "services/files/file_view.h"

#include <algorithm>

#include "core/text/code_page.h"
#include "core/text/plain_text.h"
#include "services/files/file_info.h"
#include "services/files/long_path.h"
#include "services/language/resource_strings.h"
#include "services/system/app_context.h"

namespace orvelline {
namespace {

DWORD High(uint64_t value) {
  return static_cast<DWORD>(value >> 32);
}

DWORD Low(uint64_t value) {
  return static_cast<DWORD>(value);
}

// The length of a text without its trailing blanks and line ends; a TAB stays.
template <class Char>
int TrimmedLength(const Char* text, int length) {
  while (length > 0 && IsBlank(text[length - 1]) && text[length - 1] != '\t') --length;
  return length;
}

// The piece size of the comment-skipping char reader, terminator included.
constexpr int kCharPiece = 260;

constexpr uint64_t kBigEndianMarkBytes = 2;

}  // namespace

bool cFileView::Open(const wchar_t* newPath, bool readOnly) {
  // The new path may be the old one's text, which closing wipes.
  cWCS wanted(newPath);
  Close();
  state = State::kClosed;
  path.Swap(wanted);
  if (readOnly && !PathExists(path.Text())) {
    lastError = ERROR_FILE_NOT_FOUND;
    return false;
  }

  state = State::kOpening;
  const DWORD access = readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = readOnly ? OPEN_EXISTING : OPEN_ALWAYS;
  file.Reset(CreateFileLong(path.Text(), access, FILE_SHARE_READ, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  // A writer that holds the file open must be let go on writing while it is read.
  if (!file && readOnly && GetLastError() == ERROR_SHARING_VIOLATION) {
    file.Reset(CreateFileLong(path.Text(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!file) {
    lastError = GetLastError();
    return false;
  }
  return CreateMapping(readOnly);
}

bool cFileView::OpenAndMap(const wchar_t* newPath, bool readOnly) {
  deferMap = true;
  return Open(newPath, readOnly) && MapFirstWindow();
}

bool cFileView::CreateMapping(bool readOnly) {
  state = State::kOpening;
  if (!file) return false;
  fileSize = GetFileSize64(file.Get());
  if (fileSize == kUnknownSize) {
    lastError = GetLastError();
    fileSize = 0;
    return false;
  }
  if (fileSize == 0) {
    state = State::kReady;
    return true;
  }
  mapping.Reset(CreateFileMappingA(file.Get(), nullptr, readOnly ? PAGE_READONLY : PAGE_READWRITE,
                                   High(fileSize), Low(fileSize), nullptr));
  if (!mapping) {
    lastError = GetLastError();
    return false;
  }
  state = State::kReady;
  mapAccess = readOnly ? FILE_MAP_READ : FILE_MAP_ALL_ACCESS;
  return deferMap || MapFirstWindow();
}

bool cFileView::MapFirstWindow() {
  viewOffset = nextOffset = 0;
  return MapNextWindow();
}

bool cFileView::MapNextWindow() {
  return MapWindow(nextOffset, true);
}

bool cFileView::MapWindowAt(uint64_t offset) {
  return MapWindow(offset, false);
}

bool cFileView::MapWindow(uint64_t offset, bool onward) {
  if (windowSize > 0) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uint64_t granularity = system.dwAllocationGranularity;
    windowSize = (windowSize + granularity - 1) / granularity * granularity;
  }
  if (view) {
    if (windowSize == 0) return true;
    view.Close();
  }
  if (onward && offset != 0 && viewOffset + viewSize >= fileSize) return false;

  if (offset >= fileSize) {
    viewOffset = offset;
    return fileSize == 0;
  }
  const uint64_t rest = fileSize - offset;
  const uint64_t size = windowSize == 0 || 2 * windowSize > rest ? rest : 2 * windowSize;
  view.Reset(MapViewOfFile(mapping.Get(), mapAccess, High(offset), Low(offset),
                           static_cast<SIZE_T>(size)));
  if (!view) {
    // The old view is gone and none took its place; the offsets stay for another try.
    lastError = GetLastError();
    viewSize = 0;
    return false;
  }
  viewOffset = offset;
  viewSize = size;
  nextOffset = offset + windowSize;
  return true;
}

void cFileView::Unmap() {
  view.Close();
  mapping.Close();
}

void cFileView::Close() {
  if (!file.Get()) return;
  Unmap();
  file.Close();
  state = State::kClosed;
  lastError = 0;
  fileSize = viewOffset = nextOffset = windowSize = viewSize = 0;
  mapAccess = 0;
  deferMap = false;
  path.Release();
}

bool cFileView::ReportOpenError(bool quiet, const wchar_t* caption) const {
  if (state == State::kReady) return false;
  if (quiet) return true;
  cWCS reason;
  reason.SetSystemMessage(lastError);
  cWCSF text;
  text.Format(L"Error '%s' in opening file '%s'", reason.Text(), path.Text());
  ShowMessageBox(g_appContext.ownerWindow, text.Text(), caption ? caption : g_appContext.Caption(),
                 MB_ICONHAND);
  return true;
}

cStringFile::cStringFile(const char* charPath) {
  const cWCSFromMbs widePath(charPath ? charPath : "");
  Reset(charPath ? widePath.Text() : nullptr);
}

cStringFile::cStringFile(const wchar_t* widePath, uint64_t windowSize) {
  SetWindowSize(windowSize);
  Reset(widePath);
}

bool cStringFile::Reset(const wchar_t* widePath) {
  wide = false;
  position = 0;
  data = nullptr;
  size = 0;
  return !widePath || OpenAndMap(widePath, true);
}

bool cStringFile::MapFirstWindow() {
  if (!cFileView::MapFirstWindow()) {
    state = State::kOpening;
    Attach(nullptr, 0);
    return false;
  }
  if (state != State::kReady) {
    Attach(nullptr, 0);
    return false;
  }
  Attach(View(), ViewSize());
  return true;
}

bool cStringFile::OnBufferEnd(void*, int, bool*) {
  if (windowSize == 0) return true;
  // Where the next read lies in the view; the next view shows the same bytes one window earlier.
  const uint64_t inView = position + SkippedInView();
  if (inView < windowSize || viewOffset + viewSize >= fileSize) return true;
  if (!MapNextWindow()) {
    // The text lay in the view that is gone: nothing is left to read.
    EndText();
    return false;
  }
  ShowView();
  position = start = inView - windowSize;
  return true;
}

bool cStringFile::RewindText(ReadPlace& from) {
  cStringBuffer::RewindText(from);
  from.part = viewOffset;
  return MapFirstWindow();
}

void cStringFile::ReturnTo(const ReadPlace& place) {
  cStringBuffer::ReturnTo(place);
  // The operation may have ended in another view, or in none when a view could not be mapped.
  if (fileSize == 0 || (place.part == viewOffset && View())) return;
  if (!mapping || !MapWindowAt(place.part)) {
    EndText();
    return;
  }
  ShowView();
}

uint64_t cStringFile::SkippedInView() const {
  return bigEndian && viewOffset == 0 ? kBigEndianMarkBytes : 0;
}

void cStringFile::ShowView() {
  if (bigEndian) {
    const uint64_t skipped = std::min(SkippedInView(), ViewSize());
    AttachSwapped(View() + skipped, ViewSize() - skipped);
  } else {
    data = View();
    size = ViewSize();
  }
}

void cStringFile::EndText() {
  data = nullptr;
  size = 0;
  position = start = 0;
}

bool cStringFile::ReadLineA(cMbs& line) {
  for (;;) {
    line.Assign("");
    char piece[kCharPiece];
    do {
      if (!cStringBuffer::ReadLineA(piece, kCharPiece)) return false;
      line.Append(piece);
    } while (!LineComplete());
    const std::string_view text = line.View();
    if (text.starts_with('#')) continue;
    const int length = TrimmedLength(text.data(), static_cast<int>(text.size()));
    if (length == 0) continue;
    line.SetLength(length);
    return true;
  }
}

bool cStringFile::ReadLineW(cWCS& line) {
  for (;;) {
    if (!ReadWholeLine(line, &cStringBuffer::ReadLineWCore)) return false;
    if (line.GetAt(0) == L'#') continue;
    const int length = TrimmedLength(line.Text(), line.Length());
    if (length == 0) continue;
    line.SetLength(length);
    return true;
  }
}

bool cStringFile::ReadLine(cWCS& line) {
  if (IsWide()) return ReadLineW(line);
  cMbs charLine;
  if (!ReadLineA(charLine)) return false;
  line.AssignMultiByte(charLine.Text(), kWholeText, kTextCodePage);
  return true;
}

}  // namespace orvelline
