// A stand-in for a running program, started by the tests under whatever image
// name they need (copied as foobar2000.exe, FooBar2000.EXE, ...).
//
//   fakeplayer.exe [--title TEXT] [--class NAME] [--hidden] [--shell] [--no-window]
//                  [--second-title TEXT] [--hold PATH] [--ready PATH]
//                  [--on-close saves PATH|ignores|asks] [--asked PATH]
//                  [--exit-code N] [--hotkey MODIFIERS KEY]...
//
// --title         title of its visible top-level window (default "fakeplayer")
// --class         window class name (default "Fb2kFakePlayer")
// --hidden        create the window but do not show it
// --shell         make the window the desktop's shell window (SetShellWindow),
//                 as the shell that runs a Windows desktop does; ends with exit
//                 code 4 when another one is there
// --no-window     no window at all; just wait
// --second-title  also show a second top-level window with that title
// --hold PATH     keep PATH open without sharing (as a player holds its files)
// --ready PATH    create PATH once the windows exist, so a test can wait for it
// --on-close      what a close request (WM_CLOSE) to a window does:
//                   saves PATH  writes PATH (its saved state), then closes
//                   ignores     nothing
//                   asks        shows a message box of its own ("fakeplayer")
//                               and closes once it is answered
//                 without it, the window closes at once
// --asked PATH    add the window's title and a line break to PATH for each
//                 close request, before acting on it
// --exit-code N   the exit code when it closes (default 0)
// --hotkey MODIFIERS KEY
//                 hold a global hotkey for as long as it runs (RegisterHotKey:
//                 MOD_* bits and a virtual-key code, decimal); may be given
//                 more than once. A combination refused ends it with exit
//                 code 3 before it is ready.
// It runs until it is ended or closes.
#include <windows.h>
#include <shellapi.h>
#include <stdlib.h>
#include <string.h>

namespace {

enum class OnClose { kCloses, kSaves, kIgnores, kAsks };

OnClose g_onClose = OnClose::kCloses;
const char* g_savePath = nullptr;
const char* g_askedPath = nullptr;
int g_exitCode = 0;

void WriteMark(const char* path, const char* content, DWORD disposition) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
  CloseHandle(file);
}

LRESULT CALLBACK PlayerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    if (g_askedPath) {
      char line[260] = {};
      GetWindowTextA(window, line, 250);
      strcat(line, "\n");
      WriteMark(g_askedPath, line, OPEN_ALWAYS);
    }
    if (g_onClose == OnClose::kIgnores) return 0;
    if (g_onClose == OnClose::kAsks) MessageBoxA(window, "Save the playlist?", "fakeplayer", MB_OKCANCEL);
    if (g_onClose == OnClose::kSaves) WriteMark(g_savePath, "saved by the player", CREATE_ALWAYS);
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(g_exitCode);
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
  bool shell = false;
  bool noWindow = false;
  int hotkeys = 0;
  for (int i = 1; i < __argc; ++i) {
    const char* arg = __argv[i];
    const char* value = i + 1 < __argc ? __argv[i + 1] : "";
    if (!strcmp(arg, "--title")) title = value, ++i;
    else if (!strcmp(arg, "--class")) className = value, ++i;
    else if (!strcmp(arg, "--second-title")) secondTitle = value, ++i;
    else if (!strcmp(arg, "--hold")) holdPath = value, ++i;
    else if (!strcmp(arg, "--ready")) readyPath = value, ++i;
    else if (!strcmp(arg, "--hidden")) hidden = true;
    else if (!strcmp(arg, "--shell")) shell = true;
    else if (!strcmp(arg, "--no-window")) noWindow = true;
    else if (!strcmp(arg, "--asked")) g_askedPath = value, ++i;
    else if (!strcmp(arg, "--exit-code")) g_exitCode = atoi(value), ++i;
    else if (!strcmp(arg, "--hotkey") && i + 2 < __argc) {
      if (!RegisterHotKey(nullptr, ++hotkeys, atoi(__argv[i + 1]), atoi(__argv[i + 2]))) return 3;
      i += 2;
    }
    else if (!strcmp(arg, "--on-close")) {
      ++i;
      if (!strcmp(value, "ignores")) g_onClose = OnClose::kIgnores;
      if (!strcmp(value, "asks")) g_onClose = OnClose::kAsks;
      if (!strcmp(value, "saves") && i + 1 < __argc) g_onClose = OnClose::kSaves, g_savePath = __argv[++i];
    }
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
    HWND window = MakeWindow(className, title, !hidden);
    if (shell) {
      // Not in the SDK's headers; user32 has exported it since Windows NT 4.
      using SetShellWindowCall = BOOL(WINAPI*)(HWND);
      auto setShellWindow = reinterpret_cast<SetShellWindowCall>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetShellWindow")));
      if (!setShellWindow || !setShellWindow(window)) return 4;
    }
    if (secondTitle) MakeWindow(className, secondTitle, true);
  }
  if (readyPath) {
    // Taken from the wide command line: the player's folder may be named with
    // characters that the ANSI code page lacks.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide && i + 1 < count; ++i) {
      if (wcscmp(wide[i], L"--ready") != 0) continue;
      HANDLE ready = CreateFileW(wide[i + 1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
      if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
      break;
    }
    LocalFree(wide);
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
  return g_exitCode;
}
