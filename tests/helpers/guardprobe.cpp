// Runs the single-instance guard with the options of its command line, for
// the tests that need a process of their own (the guard may end it).
//
//   guardprobe.exe [--name TEXT] [--show] [--message TEXT] [--flags N]
//                  [--activate] [--start-gate EVENT [--arrived SEMAPHORE]]
//                  [--release EVENT]
//
// --name        the instance name (omitted when not given; may be "")
// --show        showMessage true; --message the text (omitted when not given)
// --flags       messageFlags; --activate activateExisting true
// --start-gate  wait until this (test-made) event is set before the guard
// --arrived     release this (test-made) semaphore once, on reaching the gate
// --release     once past the guard, end when this event is set
// Past the guard it shows a window titled "passed:" + the instance name as
// the guard left it, and ends with kPassedExitCode when released; a process
// that gives way ends with exit code 0 inside the guard.
#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "host/process/program.h"
#include "winutil/single_instance.h"

namespace {

constexpr UINT kPassedExitCode = 7;
constexpr DWORD kStartGateWaitMs = 60000;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void ShowPassedWindow(const Text& instanceName) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = ProbeProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "Fb2kGuardProbe";
  RegisterClassA(&windowClass);
  Text title = JoinText("passed:", instanceName);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, title.Str(), WS_OVERLAPPEDWINDOW,
                                60, 60, 320, 160, nullptr, nullptr, windowClass.hInstance, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
}

// Handles messages until the release event is set (never, without one) or
// the window is closed.
void RunUntilReleased(HANDLE release) {
  for (;;) {
    DWORD count = release ? 1 : 0;
    DWORD woken = MsgWaitForMultipleObjects(count, &release, FALSE, INFINITE, QS_ALLINPUT);
    if (release && woken == WAIT_OBJECT_0) return;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  InitHostServices();
  Text name, message;
  bool nameGiven = false, messageGiven = false, show = false, activate = false;
  int flags = 0;
  HANDLE startGate = nullptr, arrived = nullptr, release = nullptr;
  for (int i = 1; i < __argc; ++i) {
    const char* arg = __argv[i];
    const char* value = i + 1 < __argc ? __argv[i + 1] : "";
    if (!strcmp(arg, "--name")) {
      name = Text(value), nameGiven = true, ++i;
    } else if (!strcmp(arg, "--message")) {
      message = Text(value), messageGiven = true, ++i;
    } else if (!strcmp(arg, "--flags")) {
      flags = atoi(value), ++i;
    } else if (!strcmp(arg, "--start-gate")) {
      startGate = OpenEventA(SYNCHRONIZE, FALSE, value), ++i;
    } else if (!strcmp(arg, "--arrived")) {
      arrived = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, value), ++i;
    } else if (!strcmp(arg, "--release")) {
      release = OpenEventA(SYNCHRONIZE, FALSE, value), ++i;
    } else if (!strcmp(arg, "--show")) {
      show = true;
    } else if (!strcmp(arg, "--activate")) {
      activate = true;
    }
  }
  if (arrived) ReleaseSemaphore(arrived, 1, nullptr);
  if (startGate) WaitForSingleObject(startGate, kStartGateWaitMs);

  EnsureSingleInstance(nameGiven ? &name : nullptr, show, messageGiven ? &message : nullptr,
                       flags, activate);

  ShowPassedWindow(name);
  RunUntilReleased(release);
  ExitProcess(kPassedExitCode);
}
