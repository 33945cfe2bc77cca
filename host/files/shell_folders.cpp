#include "host/files/shell_folders.h"

#include <windows.h>
#include <shlobj.h>

#include "host/text/path_chars.h"
#include "host/text/wide_text.h"

Text GetSpecialFolder(int kind, WideString* uncarried) {
  wchar_t path[MAX_PATH + 1] = {};
  if (kind == kFolderAppData) {
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE)) return Text();
  } else if (kind == kFolderLocalAppData) {
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_LOCAL_APPDATA, TRUE)) return Text();
  } else if (kind == kFolderTemp) {
    DWORD length = GetTempPathW(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH) return Text();
  } else {
    return Text();
  }
  Text folder = PathFromWide(path, uncarried);
  if (folder.IsEmpty()) return Text();
  return JoinPath(folder, "");
}
