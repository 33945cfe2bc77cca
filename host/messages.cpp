#include "host/messages.h"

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
