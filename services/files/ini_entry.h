// Removing entries from INI-style text files.
#pragma once

namespace orvelline {

// Removes from the file every line of the section "[section]" that reads exactly "key=value",
// and every empty line of that section; sections begin at lines that start with '['. The texts
// and the path are char text in the text code page; the file may be ANSI, UTF-8 or UTF-16 in
// either byte order. The file is rewritten only when something was removed: its encoding and
// byte-order mark stay, every other line stays whole, and each ends in CRLF. The new content
// replaces the old only once it is written. 1 on success, also when nothing was to be removed or
// the file does not exist; 0, with the thread's last error, when the file is there but cannot be
// opened or read, and when the rewrite failed.
int RemoveIniEntry(const char* section, const char* key, const char* value, const char* path);

}  // namespace orvelline
