#include "host/zip_names.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Windows trims trailing dots and spaces from path segments, so ".. " and
// "..." may reach the file system as "..". No real file is named like that.
bool IsParentSegment(const char* segment, int length) {
  int dots = 0;
  for (int i = 0; i < length; ++i) {
    if (segment[i] == '.') {
      ++dots;
    } else if (segment[i] != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

}  // namespace

bool IsConfinedEntryName(TextRef name) {
  const char* p = name.p ? name.p : "";
  if (IsSeparator(p[0])) return false;
  bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
  if (letter && p[1] == ':') return false;
  int start = 0;
  for (int at = 0;; ++at) {
    if (p[at] != 0 && !IsSeparator(p[at])) continue;
    if (IsParentSegment(p + start, at - start)) return false;
    if (p[at] == 0) return true;
    start = at + 1;
  }
}
