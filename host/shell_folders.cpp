#include "host/shell_folders.h"

#include <windows.h>
#include <shlobj.h>

namespace {

// Whether the last character is a backslash: the trail byte of a double-byte
// character may be 0x5C too, and then the path still needs its separator.
bool EndsWithBackslash(const char* path) {
  bool last = false;
  for (int i = 0; path[i]; ++i) {
    last = path[i] == '\\';
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && path[i + 1]) ++i;
  }
  return last;
}

}  // namespace

Text GetSpecialFolder(int kind) {
  char path[MAX_PATH + 1] = {};
  if (kind == kFolderAppData) {
    if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE)) return Text();
  } else if (kind == kFolderTemp) {
    DWORD length = GetTempPathA(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH) return Text();
  } else {
    return Text();
  }
  if (!path[0]) return Text();
  return EndsWithBackslash(path) ? Text(path) : JoinText(path, "\\");
}
