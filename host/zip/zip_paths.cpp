#include "host/zip/zip_paths.h"

#include <windows.h>

#include "host/files/file_calls.h"

bool IsZipHead(TextRef path) {
  HANDLE file = CreateFile936(path.p ? path.p : "", GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char head[32];
  DWORD got = 0;
  BOOL read = ReadFile(file, head, sizeof head, &got, nullptr);
  CloseHandle(file);
  return read && IsZipHead(ByteView(head, got));
}

bool IsZipHead(ByteView bytes) {
  if (!bytes.data || bytes.size < 32) return false;
  const uint8_t* head = bytes.data;
  if (head[0] != 0x50 || head[1] != 0x4B || head[2] != 0x03 || head[3] != 0x04) return false;
  uint32_t field = head[24] | (head[25] << 8) | (head[26] << 16) |
                   (static_cast<uint32_t>(head[27]) << 24);
  return static_cast<int32_t>(field) >= 1;
}

Text EntryPath(TextRef destDir, TextRef name) {
  Text path = JoinPath(destDir, name);
  char* bytes = path.Buffer();
  int start = TextLength(destDir);
  for (int at = start; bytes && bytes[at]; ++at) {
    if (bytes[at] == '/') bytes[at] = '\\';
  }
  return path;
}
