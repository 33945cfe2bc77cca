// Holds a file open the way a virus scanner or another program may, to show
// what the installer does when it cannot remove what it wrote.
//
//   holdfile.exe --after PATH --hold PATH [--ready PATH] [--release-after MS]
//                [--counting-from-gone PATH]
//
// --after          wait (polling every millisecond) until this path exists
// --hold           then open or create this file for reading and writing,
//                  sharing reading and writing but not deletion; a folder
//                  is opened as itself, which keeps it from being renamed
// --ready          create this file once the handle is held
// --release-after  close the handle this long after getting it and end;
//                  without it the handle is held until the process is ended
// --counting-from-gone  count --release-after from the moment this path no
//                  longer exists (a restore has begun removing what was
//                  written), not from getting the handle
#include <windows.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* after = nullptr;
  const char* hold = nullptr;
  const char* ready = nullptr;
  const char* countingFromGone = nullptr;
  long releaseAfterMs = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--after")) after = argv[i + 1];
    else if (!strcmp(argv[i], "--hold")) hold = argv[i + 1];
    else if (!strcmp(argv[i], "--ready")) ready = argv[i + 1];
    else if (!strcmp(argv[i], "--release-after")) releaseAfterMs = strtol(argv[i + 1], nullptr, 10);
    else if (!strcmp(argv[i], "--counting-from-gone")) countingFromGone = argv[i + 1];
  }
  if (!after || !hold) return 2;
  while (GetFileAttributesA(after) == INVALID_FILE_ATTRIBUTES) Sleep(1);
  HANDLE held = INVALID_HANDLE_VALUE;
  DWORD attributes = GetFileAttributesA(hold);
  bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  while (held == INVALID_HANDLE_VALUE) {
    held = CreateFileA(hold, folder ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       folder ? OPEN_EXISTING : OPEN_ALWAYS,
                       folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) Sleep(1);
  }
  if (ready) {
    HANDLE marker = CreateFileA(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  }
  while (countingFromGone && GetFileAttributesA(countingFromGone) != INVALID_FILE_ATTRIBUTES) Sleep(1);
  Sleep(releaseAfterMs < 0 ? INFINITE : static_cast<DWORD>(releaseAfterMs));
  CloseHandle(held);
  return 0;
}
