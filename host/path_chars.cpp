#include "host/path_chars.h"

#include <windows.h>

int LastBackslash(const char* path, int end) {
  int found = -1;
  for (int at = 0; path && at < end && path[at];) {
    if (path[at] == '\\') found = at;
    at += (IsDBCSLeadByte(static_cast<BYTE>(path[at])) && path[at + 1]) ? 2 : 1;
  }
  return found;
}

bool EndsWithBackslash(TextRef path) {
  int length = TextLength(path);
  return length > 0 && LastBackslash(path.p, length) == length - 1;
}
