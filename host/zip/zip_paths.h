// Paths of the extraction: the archive's head check and the path of each
// entry (the folders' levels are host/files/path_levels.h). Paths are code page
// 936 bytes; a double-byte character is one character, so its second byte
// is never taken for a backslash.
#pragma once
#include "host/files/path_levels.h"
#include "host/text/text.h"

// Every path handed to the file system stays within MAX_PATH.
constexpr int kMaxPathBytes = 259;

// The file starts with a local file header whose bytes 24-27 (upper half of
// the uncompressed size, name length) read as a positive signed number.
bool IsZipHead(TextRef path);
// The same for an archive's first bytes.
bool IsZipHead(ByteView head);
// destDir, a backslash unless destDir already ends with one, then the entry
// name with every slash turned into a backslash.
Text EntryPath(TextRef destDir, TextRef name);
