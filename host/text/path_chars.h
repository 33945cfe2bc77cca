// Backslashes in code-page-936 paths. A double-byte character is one
// character: its second byte may be 0x5C and is never taken for a backslash.
// Characters are those of code page 936 itself (StartsDoubleByte), never
// those of the system's ANSI code page, so a path splits and joins the same
// way on every Windows.
#pragma once
#include "host/text/text.h"

// 2 when the byte at `at` starts a double-byte character, else 1.
int PathCharLength(const char* path, int at);
// Byte position of the last backslash character among the first `end` bytes
// of the path, or -1.
int LastBackslash(const char* path, int end);
inline int LastBackslash(TextRef path) { return LastBackslash(path.p, TextLength(path)); }
// The last character of the path is a backslash.
bool EndsWithBackslash(TextRef path);
// The folder that holds the path's last part: the path up to, and not
// including, its last backslash (the one before a backslash that ends the
// path); absent when there is none.
Text ParentFolder(TextRef path);
// folder, a backslash unless the folder's last character is one, then name.
Text JoinPath(TextRef folder, TextRef name);
