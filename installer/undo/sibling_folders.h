// The folders that the installer keeps beside a configuration folder: each
// is named after the folder itself plus a suffix of its own.
#pragma once
#include <windows.h>

#include "host/files/file_calls.h"
#include "host/text/path_chars.h"
#include "host/text/text.h"

// Calls visit(path, name) for every folder beside
// `folder` whose name is the folder's own name followed by `suffix` and
// anything after it, compared without regard to case.
template <typename Visit>
void ForEachSiblingFolder(TextRef folder, TextRef suffix, Visit visit) {
  Text prefix = JoinText(folder, suffix);
  Text pattern = JoinText(prefix, "*");
  int cut = LastBackslash(folder) + 1;
  Text parent(folder.p, static_cast<size_t>(cut));
  Text namePrefix = ToLowerText(prefix.Str() + cut);
  int prefixLength = TextLength(namePrefix);
  WIN32_FIND_DATAA found = {};
  HANDLE search = FindFirstFile936(pattern.Str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern also matches short (8.3) names: only the long name counts.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (CompareText(ToLowerText(LeftText(found.cFileName, prefixLength)), namePrefix) != 0) continue;
    visit(JoinText(parent, found.cFileName), found.cFileName);
  } while (FindNextFile936(search, &found));
  FindClose(search);
}
