#include "services/files/ini_entry.h"

#include <windows.h>

#include <cstring>
#include <string_view>

#include "core/text/code_page.h"
#include "core/text/narrow_string.h"
#include "services/files/file_view.h"
#include "services/files/raw_io.h"

namespace orvelline {
namespace {

constexpr int kPiece = 1024;

// A file's lines in its own units, and the rewritten text in the same encoding.
class IniLines {
 public:
  explicit IniLines(cStringFile& text) : file(text) {
    file.SetSkipEmptyLines(false);
    utf16 = file.IsWide() && !file.IsUtf8();
    // A big-endian text is read from a copy in native order, which has no mark of its own.
    const uint8_t* raw = file.View();
    bigEndian = utf16 && file.ViewSize() >= 2 && raw[0] == 0xFE && raw[1] == 0xFF;
    const int mark = bigEndian ? 2 : static_cast<int>(file.Start());
    if (mark > 0) output.Append(reinterpret_cast<const char*>(raw), mark);
  }

  // The next whole line, as char text to compare; false at the end.
  bool Next() {
    bool complete = false;
    if (utf16) {
      wideLine.SetLength(0);
      wchar_t piece[kPiece];
      do {
        if (!file.ReadCharsW(piece, kPiece, &complete)) return wideLine.Length() > 0;
        wideLine.Append(piece);
      } while (!complete);
      line.AssignWide(wideLine.Text(), wideLine.Length(), TextList::kSingle, GetTextCodePage());
      return true;
    }
    line.Assign("");
    char piece[kPiece];
    do {
      if (!file.ReadCharsA(piece, kPiece, &complete)) return line.Length() > 1;
      line.Append(piece);
    } while (!complete);
    return true;
  }

  std::string_view Line() const { return line.View(); }

  // Appends the current line, as it lies, and CRLF.
  void Keep() {
    if (!utf16) {
      output.Append(line.Text(), static_cast<int>(line.View().size()));
      output.Append("\r\n", 2);
      return;
    }
    for (int i = 0; i < wideLine.Length(); ++i) AppendUnit(wideLine.GetAt(i));
    AppendUnit(L'\r');
    AppendUnit(L'\n');
  }

  const cMbs& Output() const { return output; }

 private:
  void AppendUnit(wchar_t unit) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    const char bytes[2] = {bigEndian ? high : low, bigEndian ? low : high};
    output.Append(bytes, 2);
  }

  cStringFile& file;
  bool utf16 = false;
  bool bigEndian = false;
  cMbs line{""};
  cWCS wideLine;
  cMbs output{""};
};

bool IsEntry(std::string_view line, std::string_view key, std::string_view value) {
  return line.size() == key.size() + 1 + value.size() && line.starts_with(key) &&
         line[key.size()] == '=' && line.substr(key.size() + 1) == value;
}

}  // namespace

int RemoveIniEntry(const char* section, const char* key, const char* value, const char* path) {
  cStringFile file(path);
  // A file that is not there holds nothing to remove; one that is there but cannot be read might.
  if (path && file.GetState() != cFileView::State::kReady) {
    const DWORD error = file.LastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 1;
    SetLastError(error);
    return 0;
  }
  cMbs header("[");
  header.Append(section);
  header.Append("]");
  const std::string_view wantedKey = key ? key : "";
  const std::string_view wantedValue = value ? value : "";

  int read = 0;
  int removed = 0;
  bool inSection = false;
  IniLines lines(file);
  while (lines.Next()) {
    ++read;
    const std::string_view line = lines.Line();
    if (line.starts_with('[')) {
      inSection = line == header.View();
    } else if (inSection && (line.empty() || IsEntry(line, wantedKey, wantedValue))) {
      ++removed;
      continue;
    }
    lines.Keep();
  }
  file.Close();
  if (read == 0 || removed == 0) return 1;

  const cMbs& output = lines.Output();
  const DWORD bytes = static_cast<DWORD>(output.View().size());
  // Removing every line leaves nothing to write, which is no failure.
  DWORD error = 0;
  const DWORD written = WriteFileA(path, output.Text(), bytes, false, &error, FILE_SHARE_READ);
  return written == bytes && error == 0 ? 1 : 0;
}

}  // namespace orvelline
