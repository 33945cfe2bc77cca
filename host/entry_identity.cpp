#include "host/entry_identity.h"

#include <windows.h>

#include "host/file_calls.h"
#include "host/path_chars.h"
#include "host/system_functions.h"
#include "host/wide_text.h"

namespace {

// Windows Vista and later.
using GetFinalPathNameByHandleWFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
constexpr DWORD kFileNameNormalized = 0;  // FILE_NAME_NORMALIZED

HANDLE OpenEntryItself(const char* path) {
  return CreateFile936(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
}

}  // namespace

// 0 also on Windows XP, which has no such call.
int FinalPathOf(HANDLE handle, wchar_t* buffer, int room) {
  static const auto getFinalPathName =
      Kernel32Function<GetFinalPathNameByHandleWFunction>("GetFinalPathNameByHandleW");
  if (!getFinalPathName || room <= 0) return 0;
  DWORD length = getFinalPathName(handle, buffer, static_cast<DWORD>(room), kFileNameNormalized);
  return length < static_cast<DWORD>(room) ? static_cast<int>(length) : 0;
}

// A character that code page 936 lacks comes out as "?" in the same place
// of every path that holds it, so the comparisons still tell paths apart by
// everything else.
Text OpenedPath(HANDLE handle) {
  wchar_t buffer[1024];
  int length = FinalPathOf(handle, buffer, sizeof buffer / sizeof buffer[0]);
  if (length == 0) return Text();
  return TextFromWide(buffer, length);
}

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
  Text expected = JoinPath(folderOpened, name);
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

