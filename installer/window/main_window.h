// The installer's one window: the description, Install and Cancel, the keys.
#pragma once
#include <windows.h>

#include "installer/installer_window.h"

// Creates the window hidden, runs the startup gate, shows it. Ends the process
// with -1 when the window cannot be created.
void LoadMainWindow();
// Returns when the window has gone.
void RunMessageLoop();
// Tab, Shift+Tab, Esc and the access keys of the window; true when consumed.
bool PreTranslateKey(const MSG& message);
// Key-down handler of a button: Enter without modifiers clicks it.
void OnButtonKey(void (*click)(), int keyCode, int modifiers);
// The Cancel button.
[[noreturn]] void CancelInstall();
// The installation has begun; it ends the program. From now on the buttons
// are greyed, and Install, Cancel and closing the window (Esc, the close box,
// Alt+F4) do nothing: the installation lets the thread's messages through
// while it waits for the player, so that the window keeps responding, and
// none of them may start a second installation or end the program half-way.
void BeginInstalling();

// Key codes and modifier bits as the key-down event reports them.
constexpr int kModifierCtrl = 1;
constexpr int kModifierShift = 2;
constexpr int kModifierAlt = 4;
int EventKeyCode(WPARAM virtualKey);
int KeyModifiers(WPARAM virtualKey);
