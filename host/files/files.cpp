#include "host/files/files.h"

#include <windows.h>

#include "host/files/file_calls.h"

bool DeleteFileAt(TextRef path) {
  if (!path.p || !*path.p) return false;
  return DeleteFile936(path.p) != 0;
}

bool WriteBytesToFile(TextRef path, std::initializer_list<ByteView> values) {
  if (!path.p || !*path.p) return false;
  HANDLE file = CreateFile936(path.p, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return false;
  for (const ByteView& value : values) {
    if (value.size == 0 || !value.data) continue;
    DWORD written = 0;
    if (!WriteFile(file, value.data, value.size, &written, nullptr) || written != value.size) {
      CloseHandle(file);
      return false;
    }
  }
  return CloseHandle(file) != 0;
}
