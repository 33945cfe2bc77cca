// A stand-in for a running program, started by the tests under whatever image
// name they need (copied as foobar2000.exe, FooBar2000.EXE, ...).
//
//   fakeplayer.exe [--title TEXT] [--class NAME] [--hidden] [--no-window]
//                  [--second-title TEXT] [--hold PATH] [--ready PATH]
//
// --title         title of its visible top-level window (default "fakeplayer")
// --class         window class name (default "Fb2kFakePlayer")
// --hidden        create the window but do not show it
// --no-window     no window at all; just wait
// --second-title  also show a second top-level window with that title
// --hold PATH     keep PATH open without sharing (as a player holds its files)
// --ready PATH    create PATH once the windows exist, so a test can wait for it
// It runs until it is ended; closing its window ends it with exit code 0.
#include <windows.h>
#include <stdlib.h>
#include <string.h>

namespace {

LRESULT CALLBACK PlayerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow(const char* className, const char* title, bool visible) {
  HWND window = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, 40, 40, 320, 200,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window && visible) ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* title = "fakeplayer";
  const char* className = "Fb2kFakePlayer";
  const char* secondTitle = nullptr;
  const char* holdPath = nullptr;
  const char* readyPath = nullptr;
  bool hidden = false;
  bool noWindow = false;
  for (int i = 1; i < __argc; ++i) {
    const char* arg = __argv[i];
    const char* value = i + 1 < __argc ? __argv[i + 1] : "";
    if (!strcmp(arg, "--title")) title = value, ++i;
    else if (!strcmp(arg, "--class")) className = value, ++i;
    else if (!strcmp(arg, "--second-title")) secondTitle = value, ++i;
    else if (!strcmp(arg, "--hold")) holdPath = value, ++i;
    else if (!strcmp(arg, "--ready")) readyPath = value, ++i;
    else if (!strcmp(arg, "--hidden")) hidden = true;
    else if (!strcmp(arg, "--no-window")) noWindow = true;
  }

  HANDLE held = INVALID_HANDLE_VALUE;
  if (holdPath) {
    held = CreateFileA(holdPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (!noWindow) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PlayerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    MakeWindow(className, title, !hidden);
    if (secondTitle) MakeWindow(className, secondTitle, true);
  }
  if (readyPath) {
    HANDLE ready = CreateFileA(readyPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  }
  if (noWindow) {
    Sleep(INFINITE);
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return 0;
}
