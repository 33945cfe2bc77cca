#include "host/shell_folders.h"

#include <windows.h>
#include <shlobj.h>

#include "host/path_chars.h"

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
