#include "host/ui/messages.h"

namespace {
KeyPreTranslator g_translator = nullptr;
}

void SetKeyPreTranslator(KeyPreTranslator translator) { g_translator = translator; }

void HandleThreadMessage(const MSG& message) {
  bool isKey = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
  if (isKey && g_translator && g_translator(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void ProcessPendingEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (message.message == WM_QUIT) return;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return;
    if (message.message == WM_QUIT) {
      // Put it back for the main loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    HandleThreadMessage(message);
  }
}

int WaitForFirstHandlingMessages(const HANDLE* handles, int count, uint32_t waitMs) {
  if (count < 1 || count > kMaxWaitHandles) return -1;
  const DWORD start = GetTickCount();
  for (;;) {
    // Handling the queue first also matters for the wait below: it wakes
    // only for messages that arrive after the queue was last looked at.
    ProcessPendingEvents();
    DWORD signalled = WaitForMultipleObjects(count, handles, FALSE, 0);
    if (signalled < WAIT_OBJECT_0 + count) return static_cast<int>(signalled - WAIT_OBJECT_0);
    DWORD elapsed = GetTickCount() - start;  // unsigned: survives the tick count's wrap
    // Once the time is up, only the handles are looked at: messages that keep
    // coming must not stretch the wait.
    if (signalled != WAIT_TIMEOUT || elapsed >= waitMs) return -1;
    MsgWaitForMultipleObjects(count, handles, FALSE, waitMs - elapsed, QS_ALLINPUT);
  }
}

bool WaitHandlingMessages(const HANDLE* handles, int count, uint32_t waitMs) {
  if (count < 0 || count > kMaxWaitHandles) return false;
  HANDLE waiting[kMaxWaitHandles];
  int left = 0;
  for (int i = 0; i < count; ++i) waiting[left++] = handles[i];
  if (!left) ProcessPendingEvents();
  const DWORD start = GetTickCount();
  // Each handle that is signalled leaves the wait; the rest share what is
  // left of the time.
  while (left) {
    DWORD elapsed = GetTickCount() - start;  // unsigned: survives the tick count's wrap
    DWORD remaining = elapsed < waitMs ? waitMs - elapsed : 0;
    int first = WaitForFirstHandlingMessages(waiting, left, remaining);
    if (first < 0) return false;  // the time is up, or the wait failed
    waiting[first] = waiting[--left];
  }
  return true;
}
