// The command lines that start the family's programs: the program's path, then the command word
// and the arguments, each behind one blank. Every argument arrives in the program as exactly that
// one argument under CommandLineToArgvW's rules: a plain path goes bare, one with a blank in
// double quotes, and a trailing backslash, a double quote, a tab or an empty text survive too.
// A line that would not fit its buffer is never cut; it is refused.
#pragma once

#include <windows.h>

namespace orvelline {

// The command words, in the order of the programs' tables.
inline constexpr wchar_t kDismountDriveCommand[] = L"DismountDrive";
inline constexpr wchar_t kDecryptFolderCommand[] = L"DecryptFolder";
inline constexpr wchar_t kEncryptFolderCommand[] = L"EncryptFolder";
inline constexpr wchar_t kAddCommand[] = L"Add";
inline constexpr wchar_t kFileParamsCommand[] = L"FileParams";
inline constexpr wchar_t kSetAutoMountCommand[] = L"SetAutoMount";
inline constexpr wchar_t kPropertyCommand[] = L"Property";
inline constexpr wchar_t kEncryptCommand[] = L"Encrypt";
inline constexpr wchar_t kSendCommand[] = L"Send";
inline constexpr wchar_t kMakeSelfExtractedCommand[] = L"MakeSelfExtracted";
inline constexpr wchar_t kDecryptCommand[] = L"Decrypt";
inline constexpr wchar_t kPropertiesCommand[] = L"Properties";
inline constexpr wchar_t kWipeMoveCommand[] = L"WipeMove";
inline constexpr wchar_t kDeleteCommand[] = L"Delete";
inline constexpr wchar_t kFreeSpaceCommand[] = L"FreeSpace";
// The archive program's word for "a new archive of its own choosing".
inline constexpr wchar_t kAnyArchive[] = L"*";
inline constexpr wchar_t kAutoMountOn[] = L"ON";
inline constexpr wchar_t kAutoMountOff[] = L"OFF";

// Appends `argument` (null counts as empty) to the text in `buffer`, behind a blank unless the
// buffer is empty. False, with the buffer unchanged, when the result and its terminator would
// not fit `capacity` characters.
bool AppendArg(wchar_t* buffer, int capacity, const wchar_t* argument);

// AppendArg, except that a null argument appends nothing and succeeds.
bool AppendQuotedArg(wchar_t* buffer, int capacity, const wchar_t* argument);

// Appends a list argument: "@*" and the list file's path, always in double quotes.
bool AppendListFileArg(wchar_t* buffer, int capacity, const wchar_t* listPath);

// A command line built in a caller's buffer, part by part. A part that does not fit, or an
// empty program path (the next word would be started as the program), makes the line one that
// must not be started; `Error` then says why.
class cCommandLine {
 public:
  // Empties the buffer and puts the program's path first.
  cCommandLine(wchar_t* buffer, int capacity, const wchar_t* program);

  cCommandLine& Arg(const wchar_t* argument);
  cCommandLine& ListFile(const wchar_t* listPath);

  bool IsComplete() const { return error == ERROR_SUCCESS; }
  // ERROR_FILE_NOT_FOUND for an empty program path, ERROR_INSUFFICIENT_BUFFER for a line too
  // long for its buffer; ERROR_SUCCESS while the line is whole.
  DWORD Error() const { return error; }
  const wchar_t* Text() const { return buffer; }

 private:
  cCommandLine& Appended(bool fits);

  wchar_t* buffer;
  int capacity;
  DWORD error = ERROR_SUCCESS;
};

}  // namespace orvelline
