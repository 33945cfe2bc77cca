// Message boxes.
#pragma once
#include <stdint.h>

#include "host/text.h"

// MessageBoxW without owner, the texts converted from code page 936. MB_TASKMODAL is added to flags unless they hold
// MB_SYSTEMMODAL. Returns when the user has closed the box.
void ShowMessage(TextRef message, uint32_t flags);  // title "信息："
void ShowMessage(TextRef message, uint32_t flags, TextRef title);
// The style word that reaches MessageBoxW for the given flags.
uint32_t MessageBoxStyle(uint32_t flags);
