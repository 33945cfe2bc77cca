#include "host/text/path_chars.h"

int PathCharLength(const char* path, int at) {
  return (StartsDoubleByte(path[at]) && path[at + 1]) ? 2 : 1;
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

Text ParentFolder(TextRef path) {
  int end = TextLength(path);
  if (EndsWithBackslash(path)) --end;
  int cut = LastBackslash(path.p, end);
  return cut < 0 ? Text() : LeftText(path, cut);
}

Text JoinPath(TextRef folder, TextRef name) {
  return EndsWithBackslash(folder) ? JoinText(folder, name) : JoinText(folder, "\\", name);
}
