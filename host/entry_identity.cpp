#include "host/entry_identity.h"

#include <windows.h>

#include "host/path_chars.h"

namespace {

HANDLE OpenEntryItself(const char* path) {
  return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// The path Windows gives for what the handle opened; empty when it cannot say.
Text OpenedPath(HANDLE handle) {
  char buffer[1024];
  DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof buffer) return Text();
  return Text(buffer, length);
}

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

Text OpenedPath(const char* path) {
  HANDLE handle = OpenEntryItself(path);
  if (handle == INVALID_HANDLE_VALUE) return Text();
  Text opened = OpenedPath(handle);
  CloseHandle(handle);
  return opened;
}

bool OpensAsItself(const Text& folderOpened, const char* path, const char* name) {
  if (folderOpened.IsEmpty()) return true;
  HANDLE handle = OpenEntryItself(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  Text opened = OpenedPath(handle);
  CloseHandle(handle);
  if (opened.IsEmpty()) return true;
  Text expected = EndsWithBackslash(folderOpened) ? JoinText(folderOpened, name)
                                                         : JoinText(folderOpened, "\\", name);
  return CompareText(opened, expected) == 0;
}

bool IsLinkItself(const char* path) {
  HANDLE handle = OpenEntryItself(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool itself = GetFileInformationByHandle(handle, &info) && IsLink(info.dwFileAttributes);
  CloseHandle(handle);
  return itself;
}

