// Message boxes.
#pragma once
#include <stdint.h>

#include "host/text/text.h"
#include "host/text/wide_text.h"

// MessageBoxW without owner, the texts converted from code page 936. MB_TASKMODAL is added to flags unless they hold
// MB_SYSTEMMODAL. Returns when the user has closed the box.
void ShowMessage(TextRef message, uint32_t flags);  // title "信息："
void ShowMessage(TextRef message, uint32_t flags, TextRef title);
// A message that names folders or files: `before`, then each path of
// `paths` (one a line, CR LF between them) as Windows shows it to the user,
// by its long names (a level that the program carries in its short form
// included), then `after`.
void ShowMessageNamingPaths(TextRef before, TextRef paths, TextRef after, uint32_t flags,
                            TextRef title);
// The same with a path as Windows gave it.
void ShowMessageNamingPath(TextRef before, const wchar_t* path, TextRef after, uint32_t flags,
                           TextRef title);
// A message put together in UTF-16 (MessageNamingPaths, one part after
// another); the button that closed it (IDOK, IDYES, IDNO).
int ShowWideMessage(const wchar_t* message, uint32_t flags, TextRef title);
// The text of such a message, as it reaches MessageBoxW.
void MessageNamingPaths(WideString& message, TextRef before, TextRef paths, TextRef after);
// The style word that reaches MessageBoxW for the given flags.
uint32_t MessageBoxStyle(uint32_t flags);
