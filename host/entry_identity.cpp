#include "host/entry_identity.h"

#include <windows.h>

#include "host/path_chars.h"
#include "host/system_functions.h"

namespace {

// Windows Vista and later.
using GetFinalPathNameByHandleAFunction = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
constexpr DWORD kFileNameNormalized = 0;  // FILE_NAME_NORMALIZED

HANDLE OpenEntryItself(const char* path) {
  return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// The path Windows gives for what the handle opened; empty when it cannot say,
// also on Windows XP, which has no such call.
Text OpenedPath(HANDLE handle) {
  static const auto getFinalPathName =
      Kernel32Function<GetFinalPathNameByHandleAFunction>("GetFinalPathNameByHandleA");
  if (!getFinalPathName) return Text();
  char buffer[1024];
  DWORD length = getFinalPathName(handle, buffer, sizeof buffer, kFileNameNormalized);
  if (length == 0 || length >= sizeof buffer) return Text();
  return Text(buffer, length);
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
  // The reparse point itself, not what it points to; whether it is a link at
  // all is the caller's question (IsLinkEntry).
  bool itself = GetFileInformationByHandle(handle, &info) &&
                (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  CloseHandle(handle);
  return itself;
}

