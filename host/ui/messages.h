// The thread's message handling, shared by the main loop and the waits that
// let pending messages through.
#pragma once
#include <windows.h>
#include <stdint.h>

// Looks at a key message (WM_KEYDOWN or WM_SYSKEYDOWN) before it is
// translated; true means it was consumed.
using KeyPreTranslator = bool (*)(const MSG& message);

void SetKeyPreTranslator(KeyPreTranslator translator);
// Pre-translation, TranslateMessage, DispatchMessageW.
void HandleThreadMessage(const MSG& message);
// Handles the messages already queued and returns; never waits. A WM_QUIT at
// the head of the queue stays there for the main loop.
void ProcessPendingEvents();

// The most handles WaitHandlingMessages takes: one fewer than the system's
// wait limit, which counts the message queue as one more.
constexpr int kMaxWaitHandles = MAXIMUM_WAIT_OBJECTS - 1;
// Waits until every one of the handles (at most kMaxWaitHandles) is
// signalled, but no longer than waitMs, handling the thread's messages
// meanwhile (ProcessPendingEvents), so that its windows keep responding and
// the program's handlers may run. True when all of them were signalled.
bool WaitHandlingMessages(const HANDLE* handles, int count, uint32_t waitMs);
// Waits until any one of the handles (at most kMaxWaitHandles) is signalled,
// but no longer than waitMs, handling the thread's messages meanwhile as
// above. The index of the signalled handle (the lowest when several are), or
// -1 when the time ran out first.
int WaitForFirstHandlingMessages(const HANDLE* handles, int count, uint32_t waitMs);
