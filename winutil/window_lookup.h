// Finding a process's visible top-level window, and raising a window.
#pragma once
#include <windows.h>

#include <optional>

#include "host/text/text.h"

// How long FindProcessWindow waits when no time limit is given (or -1).
constexpr int kDefaultWindowWaitMs = 31536000;

// Waits, letting the thread's pending messages through, for a visible
// top-level window of the process; 0 when the time limit runs out (a limit
// of 0 or below, other than -1, gives 0 at once). The first such window met
// decides: if it fails a supplied filter (a case-sensitive part of its title
// or class name; an empty filter still needs a non-empty text) the result
// is 0.
HWND FindProcessWindow(DWORD processId, std::optional<TextRef> titlePart = std::nullopt,
                       std::optional<TextRef> classPart = std::nullopt,
                       std::optional<int> timeLimitMs = std::nullopt);
// FindProcessWindowByName's result when no process has the image name.
inline HWND NoSuchProcessWindow() { return reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)); }
// The visible top-level window of the first process with that image name
// (ASCII letters in either case), waiting up to 100 ms; 0 when it has none,
// NoSuchProcessWindow() when no process has the name.
HWND FindProcessWindowByName(TextRef imageName);
// The id of the process that owns the window; 0 for no window.
DWORD GetWindowProcessId(HWND window);
// Empty when the window does not exist.
Text GetWindowTitle(HWND window);
// At most 49 bytes of the class name; empty when the window does not exist.
Text GetWindowClassName(HWND window);
// Restores the window, makes it the foreground window and sets or clears its
// always-on-top state. Does nothing for 0, -1 or a window that is gone.
void BringWindowToFront(HWND window, bool topmost = false);
