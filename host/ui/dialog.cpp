#include "host/ui/dialog.h"

#include <windows.h>

#include "host/text/wide_text.h"

uint32_t MessageBoxStyle(uint32_t flags) {
  return (flags & MB_SYSTEMMODAL) ? flags : (flags | MB_TASKMODAL);
}

void ShowMessage(TextRef message, uint32_t flags) { ShowMessage(message, flags, "信息："); }

int ShowWideMessage(const wchar_t* message, uint32_t flags, TextRef title) {
  WideText wideTitle(title.p ? title.p : "信息：");
  return MessageBoxW(nullptr, message, wideTitle.Ptr(), MessageBoxStyle(flags));
}

void ShowMessage(TextRef message, uint32_t flags, TextRef title) {
  WideText wideMessage(message);
  ShowWideMessage(wideMessage.Ptr(), flags, title);
}

void MessageNamingPaths(WideString& message, TextRef before, TextRef paths, TextRef after) {
  message.AppendText(before);
  // CR and LF are never the second byte of a double-byte character.
  const char* p = paths.p ? paths.p : "";
  while (*p) {
    const char* end = p;
    while (*end && !(end[0] == '\r' && end[1] == '\n')) ++end;
    AppendLongPath(message, Text(p, static_cast<size_t>(end - p)));
    if (!*end) break;
    message.Append(L"\r\n", 2);
    p = end + 2;
  }
  message.AppendText(after);
}

void ShowMessageNamingPaths(TextRef before, TextRef paths, TextRef after, uint32_t flags,
                            TextRef title) {
  WideString message;
  MessageNamingPaths(message, before, paths, after);
  ShowWideMessage(message.Str(), flags, title);
}

void ShowMessageNamingPath(TextRef before, const wchar_t* path, TextRef after, uint32_t flags,
                           TextRef title) {
  WideString message;
  message.AppendText(before);
  message.Append(path);
  message.AppendText(after);
  ShowWideMessage(message.Str(), flags, title);
}
