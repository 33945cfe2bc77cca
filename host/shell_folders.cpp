#include "host/shell_folders.h"

#include <windows.h>
#include <shlobj.h>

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
  int length = TextLength(path);
  if (length == 0) return Text();
  return path[length - 1] == '\\' ? Text(path) : JoinText(path, "\\");
}
