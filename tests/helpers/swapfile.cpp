// Another program of the user that keeps rewriting a file: the installer's
// temporary archive, for the test that whatever lies in the temporary
// folder never becomes what is installed.
//
//   swapfile.exe --target PATH --source PATH --ready PATH --for-ms N
//
// From the moment it has written --ready, it copies --source over --target
// as often as Windows lets it, for N milliseconds. Its exit code is the
// number of copies that succeeded, at most 255.
#include <windows.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* target = nullptr;
  const char* source = nullptr;
  const char* ready = nullptr;
  DWORD forMs = 60000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--target")) target = argv[i + 1];
    else if (!strcmp(argv[i], "--source")) source = argv[i + 1];
    else if (!strcmp(argv[i], "--ready")) ready = argv[i + 1];
    else if (!strcmp(argv[i], "--for-ms")) forMs = strtoul(argv[i + 1], nullptr, 10);
  }
  if (!target || !source || !ready) return 0;
  HANDLE mark = CreateFileA(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
  int copies = 0;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < forMs) {
    if (CopyFileA(source, target, FALSE) && copies < 255) ++copies;
    Sleep(1);
  }
  return copies;
}
