#include "host/files/entry_identity.h"

#include <windows.h>

#include "host/files/file_calls.h"
#include "host/process/process_list.h"
#include "host/process/system_functions.h"
#include "host/text/wide_text.h"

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

bool OpensAsItself(const wchar_t* folderOpened, int length, const char* path, const wchar_t* name) {
  if (length == 0) return true;
  HANDLE handle = OpenEntryItself(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  wchar_t opened[kMaxComparedName];
  int openedLength = FinalPathOf(handle, opened, kMaxComparedName);
  CloseHandle(handle);
  if (openedLength == 0) return true;
  WideString expected;
  expected.Append(folderOpened, length);
  if (folderOpened[length - 1] != L'\\') expected.Append(L"\\");
  expected.Append(name);
  return SameWideName(opened, openedLength, expected.Str(), expected.Length(), false);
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


bool IsHeldFolder(const char* path, HANDLE held) {
  HANDLE handle = OpenEntryItself(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION opened, expected;
  bool same = GetFileInformationByHandle(handle, &opened) &&
              GetFileInformationByHandle(held, &expected) &&
              opened.dwVolumeSerialNumber == expected.dwVolumeSerialNumber &&
              opened.nFileIndexHigh == expected.nFileIndexHigh &&
              opened.nFileIndexLow == expected.nFileIndexLow;
  CloseHandle(handle);
  return same;
}
