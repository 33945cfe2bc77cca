// Runs the host services' start and end in a process of its own and writes
// what it sees to a report file, for tests/unit/host/process/program_test.cpp.
//
//   hostprobe.exe where REPORT
//       InitHostServices, then writes GetExecutableName() and the current
//       directory, one per line.
//   hostprobe.exe exit REPORT CODE
//       InitHostServices, a registered program window, the exit hooks A, B, A
//       registered in that order, then ExitProgram(CODE). The window writes
//       "destroyed" when it is destroyed; each hook writes its letter and
//       whether the window still exists.
//   hostprobe.exe oom REPORT
//       A registered exit hook, then a block of an impossible size.
//       "returned" in the report means that the allocation came back.
//
//   hostprobe.exe dll REPORT NAME [preloaded]
//       With "preloaded", LoadSystemDllsByPath first; then LoadLibraryA(NAME)
//       by bare name, as a Windows component would (REPORT is not written).
//   hostprobe.exe move REPORT FROM TO
//       MoveFileA(FROM, TO), as another program would; the exit code is 0
//       when it moved, else the error (REPORT is not written).
//
// The report path must be absolute: InitHostServices moves the current
// directory.
#include <windows.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "host/process/program.h"
#include "host/text/memory.h"

namespace {

const char* g_report = nullptr;
HWND g_window = nullptr;

void Report(const char* text) {
  HANDLE file = CreateFileA(g_report, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  WriteFile(file, "\n", 1, &written, nullptr);
  CloseHandle(file);
}

void HookA() { Report(IsWindow(g_window) ? "A window" : "A no window"); }
void HookB() { Report(IsWindow(g_window) ? "B window" : "B no window"); }

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) Report("destroyed");
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = ProbeWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "Fb2kHostProbe";
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, "Fb2kHostProbe", "hostprobe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* mode = argv[1];
  g_report = argv[2];
  if (!strcmp(mode, "where")) {
    InitHostServices();
    Text name = GetExecutableName();
    Report(name.Str());
    char folder[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    Report(folder);
    return 0;
  }
  if (!strcmp(mode, "exit") && argc >= 4) {
    InitHostServices();
    g_window = MakeWindow();
    if (!g_window) return 3;
    RegisterProgramWindow(g_window);
    RegisterExitHook(HookA);
    RegisterExitHook(HookB);
    RegisterExitHook(HookA);
    ExitProgram(atoi(argv[3]));
  }
  if (!strcmp(mode, "dll") && argc >= 4) {
    if (argc >= 5 && !strcmp(argv[4], "preloaded")) LoadSystemDllsByPath();
    return LoadLibraryA(argv[3]) ? 0 : 1;
  }
  if (!strcmp(mode, "move") && argc >= 5) {
    return MoveFileA(argv[3], argv[4]) ? 0 : static_cast<int>(GetLastError());
  }
  if (!strcmp(mode, "oom")) {
    InitHostServices();
    RegisterExitHook(HookA);
    void* block = AllocBlock(SIZE_MAX);
    Report("returned");
    FreeBlock(block);
    return 0;
  }
  return 2;
}
