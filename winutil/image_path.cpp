#include "winutil/image_path.h"

#include <limits.h>
#include <stdint.h>
#include <tlhelp32.h>

#include "host/process/system_functions.h"
#include "host/text/path_chars.h"
#include "host/text/wide_text.h"

namespace {

constexpr DWORD kSystemProcessId = 4;
// Windows Vista and later: the right to read a process's image path, which
// Windows grants also against an elevated process, and the call that reads it.
constexpr DWORD kProcessQueryLimitedInformation = 0x1000;
using QueryFullProcessImageNameWFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
// While the process loads or unloads a module, Windows may refuse the
// snapshot with ERROR_BAD_LENGTH and asks to try again.
constexpr int kSnapshotAttempts = 10;

union ModuleRecord {
  static_assert(sizeof(MODULEENTRY32W) <= 2048, "the platform's record must fit");
  MODULEENTRY32W entry;
  unsigned char room[2048];
};

}  // namespace

Text NormalizeModulePath(TextRef path) {
  if (CompareText(LeftText(path, 11), "\\SystemRoot") == 0) {
    return JoinText(GetEnvironmentText("SystemRoot"),
                    ReplaceText(path, "\\SystemRoot", "", 1, 1, false));
  }
  if (CompareText(LeftText(path, 4), "\\??\\") == 0) {
    return ReplaceText(path, "\\??\\", "", 1, 1, false);
  }
  return Text(path.p);
}

HANDLE TakeModuleSnapshot(DWORD processId, HANDLE(WINAPI* take)(DWORD, DWORD)) {
  HANDLE snapshot = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kSnapshotAttempts; ++attempt) {
    snapshot = take(TH32CS_SNAPMODULE, processId);
    if (snapshot != INVALID_HANDLE_VALUE || GetLastError() != ERROR_BAD_LENGTH) break;
  }
  return snapshot;
}

bool ReadImagePathByQuery(DWORD processId, Text* path, WideString* uncarried) {
  static const auto query =
      Kernel32Function<QueryFullProcessImageNameWFunction>("QueryFullProcessImageNameW");
  if (!query) return false;
  HANDLE process = OpenProcess(kProcessQueryLimitedInformation, FALSE, processId);
  if (!process) return false;
  // An ended process whose object lives on still names its file; as for the
  // snapshot, it has no path.
  DWORD exitCode = 0;
  bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD length = MAX_PATH;
  // Flags 0: the path in Win32 form (C:\..., \\server\share\...).
  *path = running && query(process, 0, buffer, &length) ? PathFromWide(buffer, uncarried) : Text();
  CloseHandle(process);
  return true;
}

Text ReadImagePathBySnapshot(DWORD processId, WideString* uncarried) {
  HANDLE snapshot = TakeModuleSnapshot(processId, CreateToolhelp32Snapshot);
  if (snapshot == INVALID_HANDLE_VALUE) return Text();
  ModuleRecord record = {};
  record.entry.dwSize = sizeof record;
  // On failure the path stays empty, and so does the result.
  Module32FirstW(snapshot, &record.entry);
  CloseHandle(snapshot);
  // The whole field: a path cut short would name another folder.
  record.entry.szExePath[MAX_PATH - 1] = 0;
  return PathFromWide(record.entry.szExePath, uncarried);
}

Text GetProcessImagePath(DWORD processId, WideString* uncarried) {
  if (processId == kSystemProcessId) return GetSystemDirectoryPath();
  // A 32-bit process cannot take a 64-bit one's module snapshot; the query
  // reads any process's path. Windows XP lacks it, and process id 0 (this
  // process, for the snapshot) cannot be opened: then the snapshot.
  Text path;
  if (!ReadImagePathByQuery(processId, &path, uncarried)) {
    path = ReadImagePathBySnapshot(processId, uncarried);
  }
  return NormalizeModulePath(path);
}

Text GetSystemDirectoryPath() {
  constexpr int kBufferSize = 255;
  wchar_t buffer[kBufferSize] = {};
  UINT length = GetSystemDirectoryW(buffer, kBufferSize);
  if (length == 0 || length >= kBufferSize) return Text();
  Text path = PathFromWide(buffer);
  if (path.IsEmpty()) return Text();
  return JoinPath(path, "");
}

Text DropTrailingChars(TextRef text, int count) {
  // In 64 bits: a count near INT_MIN must not wrap around.
  int64_t keep = static_cast<int64_t>(TextLength(text)) - count;
  if (keep > INT_MAX) keep = INT_MAX;
  return LeftText(text, static_cast<int>(keep));
}
