#include "host/files/links.h"

#include "host/files/file_calls.h"
#include "host/text/path_chars.h"
#include "host/text/text.h"

namespace {

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool HasWildcard(const char* path) {
  for (const char* p = path; *p; ++p) {
    if (*p == '*' || *p == '?') return true;
  }
  return false;
}

}  // namespace

bool IsLinkEntry(DWORD attributes, DWORD reparseTag) {
  if (!IsReparsePoint(attributes)) return false;
  return reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag);
}

EntryAttributes ListedAttributes(const WIN32_FIND_DATAA& found) {
  DWORD tag = IsReparsePoint(found.dwFileAttributes) ? found.dwReserved0 : 0;
  return {found.dwFileAttributes, tag};
}

EntryAttributes ReadEntryAttributes(const char* path) {
  // The entry itself, also when the path ends with a backslash (Wine then
  // reports what a link points to). A pattern would list other entries, and
  // C: alone is the current folder of drive C.
  Text entry(path);
  while (EndsWithBackslash(entry)) entry = LeftText(entry, TextLength(entry) - 1);
  if (!entry.IsEmpty() && CompareText(RightText(entry, 1), ":") != 0 && !HasWildcard(path)) {
    WIN32_FIND_DATAA found = {};  // see ListedAttributes
    HANDLE search = FindFirstFile936(entry.Str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      return ListedAttributes(found);
    }
  }
  return {GetFileAttributes936(path), 0};
}
