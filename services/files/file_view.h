// cFileView, a file seen through a file mapping, and cStringFile, which reads a mapped text file
// line by line in whatever encoding it has, without copying it into memory.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/memory/owned.h"
#include "core/text/line_buffer.h"
#include "core/text/narrow_string.h"
#include "core/text/wide_string.h"

namespace orvelline {

// Maps a file in one view of the whole file, or window by window: with a window size w, views of
// two windows start at 0, w, 2w and so on, so that each overlaps the next by one window and a
// record of at most w bytes always lies whole in some view. w is rounded up to the system's
// allocation granularity when first used. One thread at a time.
class cFileView {
 public:
  enum class State : int {
    kReady = 0,    // open and mapped, or an empty file
    kClosed = 1,   // also after a read-only open that found no file
    kOpening = 2,  // also after any other failed open
  };

  cFileView() = default;
  cFileView(const cFileView&) = delete;
  cFileView& operator=(const cFileView&) = delete;
  virtual ~cFileView() { Close(); }

  // Opens the file, for reading only or for reading and writing (made when missing), and maps
  // it unless the caller maps it itself. Others may read it meanwhile; a read-only open of a file
  // that another holds open for writing lets them go on writing. A read-only open of a missing
  // file fails with ERROR_FILE_NOT_FOUND, without trying to open it.
  bool Open(const wchar_t* path, bool readOnly);
  // Opens and then maps the first window; the result is the mapping's.
  bool OpenAndMap(const wchar_t* path, bool readOnly);
  // Makes the mapping of the open file, and maps the first window unless OpenAndMap will. An
  // empty file is ready without a mapping.
  bool CreateMapping(bool readOnly);
  // Maps the window at the start of the file again.
  virtual bool MapFirstWindow();
  // Moves on to the next window. False once the view reached the end of the file, and false when
  // the next window cannot be mapped: the object is then on no view (View null, ViewSize 0), and
  // another call tries the same window again. Without a window size, the one view stays.
  bool MapNextWindow();
  // Gives up the view and the mapping; the file stays open.
  void Unmap();
  // Closes everything and forgets the window size and the path.
  void Close();

  // False after a successful open. Otherwise true, after showing the error unless quiet, with
  // the application's caption for a null one.
  bool ReportOpenError(bool quiet, const wchar_t* caption = nullptr) const;

  State GetState() const { return state; }
  DWORD LastError() const { return lastError; }
  const wchar_t* Path() const { return path.Text(); }
  uint64_t FileSize() const { return fileSize; }
  // Null for an empty file or before mapping.
  const uint8_t* View() const { return static_cast<const uint8_t*>(view.Get()); }
  // Writable when the file was opened for writing.
  uint8_t* WritableView() const { return static_cast<uint8_t*>(view.Get()); }
  uint64_t ViewOffset() const { return viewOffset; }
  uint64_t ViewSize() const { return viewSize; }
  uint64_t WindowSize() const { return windowSize; }
  void SetWindowSize(uint64_t size) { windowSize = size; }

 protected:
  using ViewHolder = Holder<void*, UnmapViewOfFile>;

  // Maps the view that starts at `offset`, a multiple of the window size, as MapNextWindow maps
  // the next one. Without a window size, the one view of the whole file stays.
  bool MapWindowAt(uint64_t offset);

  cWCS path;
  // Empty before the first open; INVALID_HANDLE_VALUE after a failed one.
  HandleHolder file;
  HandleHolder mapping;
  State state = State::kClosed;
  DWORD lastError = 0;
  uint64_t fileSize = 0;
  ViewHolder view;
  uint64_t viewOffset = 0;
  uint64_t nextOffset = 0;
  uint64_t windowSize = 0;
  uint64_t viewSize = 0;
  DWORD mapAccess = 0;
  bool deferMap = false;

 private:
  // `onward` refuses to go past a view that reached the end of the file.
  bool MapWindow(uint64_t offset, bool onward);
};

// A text file read through its mapping: the line buffer reads the view where it lies and, with a
// window size, slides the view on as its position passes the first window. Each view of a UTF-16
// big-endian file is read from a copy in native order. Lines of at most one window are always
// whole; a longer one that crosses the end of a view other than the last comes out as two lines.
// A window that cannot be mapped ends the text: that read and every later one find no line.
//
// The key look-ups, GetIniValue and CountLines read the file from its first window, and then map
// the view again in which reading stood, so that it goes on at the same place. One whose first
// window cannot be mapped finds nothing, and leaves the file in the failed state. The line
// readers that skip comments and blank lines are this class's own.
class cStringFile : public cFileView, public cStringBuffer {
 public:
  // The char path is in the process's text code page. A null path opens nothing.
  explicit cStringFile(const char* charPath);
  explicit cStringFile(const wchar_t* widePath = nullptr, uint64_t windowSize = 0);

  // Forgets the text and opens the file read-only, closing any other first; true without a path.
  bool Reset(const wchar_t* widePath);

  // Attaches the line buffer to the view at the start of the file; false, with no text attached,
  // when the file is not ready.
  bool MapFirstWindow() override;

  // The next line that is neither blank nor a comment ('#' first), with trailing blanks and line
  // ends cut (a TAB stays). The char form reads every encoding as ANSI; the wide form reads
  // UTF-16 and UTF-8 files; ReadLine takes the right one and gives UTF-16.
  bool ReadLineA(cMbs& line);
  bool ReadLineW(cWCS& line);
  bool ReadLine(cWCS& line);
  // The line buffer's own readers, which read every line as it is.
  using cStringBuffer::ReadLineA;
  using cStringBuffer::ReadLineW;

 protected:
  bool OnBufferEnd(void* buffer, int capacity, bool* complete) override;
  bool RewindText(ReadPlace& from) override;
  void ReturnTo(const ReadPlace& place) override;

 private:
  // Bytes at the start of the view that the text does not hold: the mark of a big-endian text,
  // whose copy begins behind it in the first view.
  uint64_t SkippedInView() const;
  // Points the line buffer at the present view, through a copy in native order for a big-endian
  // text, without moving its position.
  void ShowView();
  // Leaves the line buffer on no text.
  void EndText();
};

}  // namespace orvelline
