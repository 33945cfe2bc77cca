#include "host/zip_names.h"

#include <windows.h>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A segment that the file system may read as the parent folder: only dots
// and spaces, with at least two dots (Windows drops trailing dots and spaces
// of a path segment).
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

bool HasParentSegment(const char* name, bool byCharacters) {
  int start = 0;
  for (int at = 0;; ) {
    char c = name[at];
    if (c == 0 || IsSeparator(c)) {
      if (IsParentSegment(name + start, at - start)) return true;
      if (c == 0) return false;
      start = ++at;
      continue;
    }
    bool pair = byCharacters && IsDBCSLeadByte(static_cast<BYTE>(c)) && name[at + 1];
    at += pair ? 2 : 1;
  }
}

}  // namespace

bool IsConfinedEntryName(TextRef name) {
  const char* p = name.p ? name.p : "";
  if (IsSeparator(p[0])) return false;
  bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
  if (letter && p[1] == ':') return false;
  return !HasParentSegment(p, true) && !HasParentSegment(p, false);
}
