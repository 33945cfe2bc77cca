// The thread's message handling, shared by the main loop and the waits that
// let pending messages through.
#pragma once
#include <windows.h>

// Looks at a key message (WM_KEYDOWN or WM_SYSKEYDOWN) before it is
// translated; true means it was consumed.
using KeyPreTranslator = bool (*)(const MSG& message);

void SetKeyPreTranslator(KeyPreTranslator translator);
// Pre-translation, TranslateMessage, DispatchMessageW.
void HandleThreadMessage(const MSG& message);
// Handles the messages already queued and returns; never waits. A WM_QUIT at
// the head of the queue stays there for the main loop.
void ProcessPendingEvents();
