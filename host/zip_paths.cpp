#include "host/zip_paths.h"

#include <windows.h>

#include "host/memory.h"

namespace {

int CharLength(const char* s, int at) {
  return (IsDBCSLeadByte(static_cast<BYTE>(s[at])) && s[at + 1]) ? 2 : 1;
}

bool IsDriveOnly(const char* path) {
  char c = path[0];
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter && path[1] == ':' && path[2] == 0;
}

}  // namespace

bool PathExists(TextRef path) {
  return GetFileAttributesA(path.p ? path.p : "") != INVALID_FILE_ATTRIBUTES;
}

bool IsZipHead(TextRef path) {
  HANDLE file = CreateFileA(path.p ? path.p : "", GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char head[32];
  DWORD got = 0;
  BOOL read = ReadFile(file, head, sizeof head, &got, nullptr);
  CloseHandle(file);
  if (!read || got != sizeof head) return false;
  if (head[0] != 0x50 || head[1] != 0x4B || head[2] != 0x03 || head[3] != 0x04) return false;
  uint32_t field = head[24] | (head[25] << 8) | (head[26] << 16) |
                   (static_cast<uint32_t>(head[27]) << 24);
  return static_cast<int32_t>(field) >= 1;
}

bool CreateDirectoryChain(TextRef path) {
  const char* p = path.p;
  if (!p || !p[0]) return false;
  if (IsDriveOnly(p)) return true;
  if (CreateDirectoryA(p, nullptr)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return true;
  if (error != ERROR_PATH_NOT_FOUND) return false;

  int length = TextLength(path);
  int end = length;
  if (LastBackslash(p, length) == length - 1) end = length - 1;
  int cut = LastBackslash(p, end);
  if (cut < 0) return false;
  Text parent(p, static_cast<size_t>(cut));
  if (!CreateDirectoryChain(parent)) return false;
  return CreateDirectoryA(p, nullptr) != 0;
}

bool EnsureDirectoryLevels(TextRef path) {
  Text walk = EndsWithBackslash(path) ? Text(path.p) : JoinText(path, "\\");
  const char* p = walk.Str();
  for (int at = 0; p[at];) {
    if (p[at] == '\\') {
      Text prefix(p, static_cast<size_t>(at + 1));
      if (!PathExists(prefix) && !CreateDirectoryChain(prefix)) return false;
    }
    at += CharLength(p, at);
  }
  return true;
}

Text EntryPath(TextRef destDir, TextRef name) {
  Text path = EndsWithBackslash(destDir) ? JoinText(destDir, name)
                                         : JoinText(destDir, "\\", name);
  char* bytes = path.Buffer();
  int start = TextLength(destDir);
  for (int at = start; bytes && bytes[at]; ++at) {
    if (bytes[at] == '/') bytes[at] = '\\';
  }
  return path;
}
