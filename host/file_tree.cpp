#include "host/file_tree.h"

#include <windows.h>

namespace {

bool IsDot(const char* name) { return name[0] == '.'; }
bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Calls visit(entry) for each entry of the folder except . and ..; stops
// early when visit returns false. False when the folder cannot be listed.
template <typename Visit>
bool ForEachEntry(const Text& folder, Visit visit) {
  Text pattern = JoinText(folder, "\\*");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.Str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    if (IsDotOrDotDot(found.cFileName)) continue;
    if (!visit(found)) {
      ok = false;
      break;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return ok;
}

bool IsFolder(const WIN32_FIND_DATAA& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
bool IsLink(const WIN32_FIND_DATAA& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool DeleteEntryEntirely(const Text& path, const WIN32_FIND_DATAA& entry) {
  SetFileAttributesA(path.Str(), FILE_ATTRIBUTE_NORMAL);
  if (IsLink(entry)) {
    if (IsFolder(entry) && RemoveDirectoryA(path.Str())) return true;
    return DeleteFileA(path.Str()) != 0;
  }
  if (IsFolder(entry)) return DeleteTreeEntirely(path);
  return DeleteFileA(path.Str()) != 0;
}

// Copies a whole tree; links inside are not copied.
bool CopyTree(const Text& from, const Text& to) {
  if (!CreateDirectoryA(to.Str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  return ForEachEntry(from, [&](const WIN32_FIND_DATAA& entry) {
    if (IsLink(entry)) return true;
    Text source = JoinText(from, "\\", entry.cFileName);
    Text target = JoinText(to, "\\", entry.cFileName);
    if (IsFolder(entry)) return CopyTree(source, target);
    return CopyFileA(source.Str(), target.Str(), TRUE) != 0;
  });
}

// Creates the folder and any missing folders above it.
bool EnsureFolder(const Text& path) {
  if (CreateDirectoryA(path.Str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
  if (GetLastError() != ERROR_PATH_NOT_FOUND) return false;
  int cut = -1;
  const char* p = path.Str();
  for (int i = 0; p[i]; ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(p[i])) && p[i + 1]) {
      ++i;
    } else if (p[i] == '\\') {
      cut = i;
    }
  }
  if (cut <= 0) return false;
  return EnsureFolder(Text(p, static_cast<size_t>(cut))) &&
         (CreateDirectoryA(p, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
}

}  // namespace

bool MoveEntry(TextRef from, TextRef to) {
  if (!from.p || !*from.p || !to.p || !*to.p) return false;
  return MoveFileA(from.p, to.p) != 0;
}

bool DeleteTreeEntirely(TextRef path) {
  if (!path.p || !*path.p) return false;
  Text folder(path.p);
  DWORD attributes = GetFileAttributesA(folder.Str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    SetFileAttributesA(folder.Str(), FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryA(folder.Str()) || DeleteFileA(folder.Str());
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetFileAttributesA(folder.Str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(folder.Str()) != 0;
  }
  bool all = true;
  ForEachEntry(folder, [&](const WIN32_FIND_DATAA& entry) {
    if (!DeleteEntryEntirely(JoinText(folder, "\\", entry.cFileName), entry)) all = false;
    return true;
  });
  SetFileAttributesA(folder.Str(), FILE_ATTRIBUTE_NORMAL);
  return RemoveDirectoryA(folder.Str()) && all;
}

bool CopyKeptEntries(TextRef from, TextRef to) {
  Text source(from.p), target(to.p);
  return ForEachEntry(source, [&](const WIN32_FIND_DATAA& entry) {
    Text sourceEntry = JoinText(source, "\\", entry.cFileName);
    Text targetEntry = JoinText(target, "\\", entry.cFileName);
    if (IsDot(entry.cFileName)) {
      if (IsLink(entry)) return true;
      if (!EnsureFolder(target)) return false;
      return IsFolder(entry) ? CopyTree(sourceEntry, targetEntry)
                             : CopyFileA(sourceEntry.Str(), targetEntry.Str(), TRUE) != 0;
    }
    if (IsLink(entry)) return true;
    if (IsFolder(entry)) return CopyKeptEntries(sourceEntry, targetEntry);
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return true;
    return EnsureFolder(target) && CopyFileA(sourceEntry.Str(), targetEntry.Str(), TRUE) != 0;
  });
}
