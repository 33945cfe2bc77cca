// Paths as levels of folders: whether something is there, where the levels
// begin, visiting and creating them. Paths are code page 936 bytes; a
// double-byte character is one character, so its second byte is never taken
// for a backslash.
#pragma once
#include "host/text/path_chars.h"
#include "host/text/text.h"

// Anything (file or folder) exists at the path.
bool PathExists(TextRef path);

// Where the folders of the path that could be created begin: after
// \\server\share\ in a UNC path (the whole length when the share is not
// named), after \\?\ or \\.\ (then as for the rest), 0 for other paths.
int FolderLevelsStart(const char* path);
// Calls visit(prefix) for every folder level of the path, from the root
// down: the prefixes that end at a backslash from FolderLevelsStart on, the
// path itself counted as ending with one. For D:\a\b they are D:\, D:\a\,
// D:\a\b\; for \\server\share\a they are \\server\share\a\ alone.
// Stops with false as soon as visit returns false.
template <typename Visit>
bool ForEachDirectoryLevel(TextRef path, Visit visit) {
  Text walk = JoinPath(path, "");
  const char* p = walk.Str();
  for (int at = FolderLevelsStart(p); p[at]; at += PathCharLength(p, at)) {
    if (p[at] == '\\' && !visit(Text(p, static_cast<size_t>(at + 1)))) return false;
  }
  return true;
}
// Creates every missing folder of the path, from the root down.
bool EnsureDirectoryLevels(TextRef path);
// Creates one folder, and its missing parents when the platform reports the
// path as not found. A drive (D:) or a share (\\server\share) succeeds at
// once: neither can be created.
bool CreateDirectoryChain(TextRef path);

// A path that names exactly what Windows makes of it: a drive path (D:\...)
// or a UNC path (\\server\share\...) with no "/", no "?" or "*", no empty,
// "." or ".." level, no level ending in a dot or a space (Windows drops
// those), and equal to its own full path (GetFullPathNameW). Its text then
// says which folder it is: its parent is the folder before its last
// backslash.
bool IsPlainFullPath(TextRef path);
// Two paths of one folder or file, as Windows compares names: their long
// forms (as they stand where Windows cannot say) in UTF-16, letters of any
// script in either case (SameWideName). A level carried in its short name,
// or written in another case, is the same level.
bool SamePath(TextRef a, TextRef b);
