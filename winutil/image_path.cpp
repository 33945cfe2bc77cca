#include "winutil/image_path.h"

#include <limits.h>
#include <stdint.h>
#include <tlhelp32.h>

namespace {

constexpr DWORD kSystemProcessId = 4;

union ModuleRecord {
  static_assert(sizeof(MODULEENTRY32) <= 1024, "the platform's record must fit");
  MODULEENTRY32 entry;
  unsigned char room[1024];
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

Text GetProcessImagePath(DWORD processId) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (processId == kSystemProcessId) {
    if (snapshot != INVALID_HANDLE_VALUE) CloseHandle(snapshot);
    return GetSystemDirectoryPath();
  }
  if (snapshot == INVALID_HANDLE_VALUE) return Text();
  ModuleRecord record = {};
  record.entry.dwSize = sizeof record;
  // On failure the path stays empty, and so does the result.
  Module32First(snapshot, &record.entry);
  // The whole field: a path cut short would name another folder.
  Text path = BytesToText(record.entry.szExePath, sizeof record.entry.szExePath);
  Text result = NormalizeModulePath(path);
  CloseHandle(snapshot);
  return result;
}

Text GetSystemDirectoryPath() {
  constexpr int kBufferSize = 255;
  Text buffer = BlankText(kBufferSize);
  UINT length = GetSystemDirectoryA(buffer.Buffer(), kBufferSize);
  if (length == 0 || length >= kBufferSize) return Text();
  Text path(buffer.Str());
  if (CompareText(RightText(path, 1), "\\") != 0) path = JoinText(path, "\\");
  return path;
}

Text DropTrailingChars(TextRef text, int count) {
  // In 64 bits: a count near INT_MIN must not wrap around.
  int64_t keep = static_cast<int64_t>(TextLength(text)) - count;
  if (keep > INT_MAX) keep = INT_MAX;
  return LeftText(text, static_cast<int>(keep));
}
