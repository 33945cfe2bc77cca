#include "host/path_chars.h"

#include <windows.h>

int PathCharLength(const char* path, int at) {
  return (IsDBCSLeadByte(static_cast<BYTE>(path[at])) && path[at + 1]) ? 2 : 1;
}

int LastBackslash(const char* path, int end) {
  int found = -1;
  for (int at = 0; path && at < end && path[at]; at += PathCharLength(path, at)) {
    if (path[at] == '\\') found = at;
  }
  return found;
}

bool EndsWithBackslash(TextRef path) {
  int length = TextLength(path);
  return length > 0 && LastBackslash(path.p, length) == length - 1;
}
