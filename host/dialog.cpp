#include "host/dialog.h"

#include <windows.h>

#include "host/wide_text.h"

uint32_t MessageBoxStyle(uint32_t flags) {
  return (flags & MB_SYSTEMMODAL) ? flags : (flags | MB_TASKMODAL);
}

void ShowMessage(TextRef message, uint32_t flags) { ShowMessage(message, flags, "信息："); }

void ShowMessage(TextRef message, uint32_t flags, TextRef title) {
  WideText wideMessage(message);
  WideText wideTitle(title.p ? title.p : "信息：");
  MessageBoxW(nullptr, wideMessage.Ptr(), wideTitle.Ptr(), MessageBoxStyle(flags));
}
