// Paths of the extraction: the archive's head check, the destination's
// folders and the path of each entry. Paths are code page 936 bytes; a
// double-byte character is one character, so its second byte is never taken
// for a backslash.
#pragma once
#include "host/path_chars.h"
#include "host/text.h"

// Every path handed to the file system stays within MAX_PATH.
constexpr int kMaxPathBytes = 259;

// Anything (file or folder) exists at the path.
bool PathExists(TextRef path);

// The file starts with a local file header whose bytes 24-27 (upper half of
// the uncompressed size, name length) read as a positive signed number.
bool IsZipHead(TextRef path);
// Creates every missing folder of the path, from the root down.
bool EnsureDirectoryLevels(TextRef path);
// Creates one folder, and its missing parents when the platform reports the
// path as not found.
bool CreateDirectoryChain(TextRef path);

// destDir, a backslash unless destDir already ends with one, then the entry
// name with every slash turned into a backslash.
Text EntryPath(TextRef destDir, TextRef name);
