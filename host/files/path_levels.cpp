#include "host/files/path_levels.h"

#include <windows.h>

#include "host/files/file_calls.h"
#include "host/process/process_list.h"
#include "host/text/wide_text.h"

namespace {

bool IsDriveOnly(const char* path) {
  char c = path[0];
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter && path[1] == ':' && path[2] == 0;
}

// Position just after the next backslash at or after `at`, or the end.
int AfterNextBackslash(const char* path, int at) {
  while (path[at] && path[at] != '\\') at += PathCharLength(path, at);
  return path[at] ? at + 1 : at;
}

bool StartsWith(const char* path, const char* prefix) {
  while (*prefix && *path == *prefix) ++path, ++prefix;
  return *prefix == 0;
}

// After \\?\UNC\ or \\ come the server's and the share's names.
int AfterServerAndShare(const char* path, int at) {
  return AfterNextBackslash(path, AfterNextBackslash(path, at));
}

}  // namespace

bool PathExists(TextRef path) {
  return GetFileAttributes936(path.p ? path.p : "") != INVALID_FILE_ATTRIBUTES;
}

bool CreateDirectoryChain(TextRef path) {
  const char* p = path.p;
  if (!p || !p[0]) return false;
  if (IsDriveOnly(p)) return true;
  int start = FolderLevelsStart(p);
  if (start > 0 && TextLength(path) <= start) return true;
  if (CreateDirectory936(p)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return true;
  if (error != ERROR_PATH_NOT_FOUND) return false;

  Text parent = ParentFolder(path);
  if (parent.IsEmpty() || !CreateDirectoryChain(parent)) return false;
  return CreateDirectory936(p) != 0;
}

int FolderLevelsStart(const char* path) {
  if (!path || path[0] != '\\' || path[1] != '\\') return 0;
  if ((path[2] == '?' || path[2] == '.') && path[3] == '\\') {
    if (StartsWith(path + 4, "UNC\\")) return AfterServerAndShare(path, 8);
    return 4;
  }
  return AfterServerAndShare(path, 2);
}

bool EnsureDirectoryLevels(TextRef path) {
  return ForEachDirectoryLevel(path, [](const Text& prefix) {
    return PathExists(prefix) || CreateDirectoryChain(prefix);
  });
}

bool IsPlainFullPath(TextRef path) {
  const char* p = path.p ? path.p : "";
  bool drive = ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
               p[2] == '\\';
  bool unc = p[0] == '\\' && p[1] == '\\';
  if (!drive && !unc) return false;
  // Level by level after the root: never empty, ".", "..", nor ending in a
  // dot or a space; no character that Windows reads as anything but a name.
  int at = drive ? 3 : 2;
  int levelStart = at;
  for (;; at += PathCharLength(p, at)) {
    char c = p[at];
    if (c == '/' || c == '?' || c == '*') return false;
    if (c != '\\' && c != 0) continue;
    int length = at - levelStart;
    if (length == 0) {
      if (c == 0 && at == 3 && drive) break;  // D:\ itself
      return false;
    }
    char last = p[at - 1];
    if (last == '.' || last == ' ') return false;  // ".", ".." and "name." alike
    if (c == 0) break;
    levelStart = at + 1;
  }
  WideString wide;
  wide.AppendText(path);
  wchar_t full[MAX_PATH + 1];
  DWORD length = GetFullPathNameW(wide.Str(), MAX_PATH + 1, full, nullptr);
  return length > 0 && length <= MAX_PATH &&
         SameWideName(full, static_cast<int>(length), wide.Str(), wide.Length(), true);
}

bool SamePath(TextRef a, TextRef b) {
  WideString longA, longB;
  AppendLongPath(longA, a);
  AppendLongPath(longB, b);
  return SameWideName(longA.Str(), longA.Length(), longB.Str(), longB.Length(), false);
}
