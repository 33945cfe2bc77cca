// The scheme's global hotkeys that another program already holds. Once the
// players have closed, a combination of the scheme that cannot be registered
// is held by another program, or reserved by Windows, and will do nothing in
// the player; the user is told which.
#pragma once
#include <stdint.h>

#include "host/text/text.h"

// Tries one combination; true when it is free.
using HotkeyTrial = bool (*)(uint32_t modifiers, uint32_t key);

// RegisterHotKey on this thread, then UnregisterHotKey at once: nothing is
// left registered, and nothing waits.
bool HotkeyIsFree(uint32_t modifiers, uint32_t key);

// The held combinations of a list as the maker writes it (resource HOTKEYS,
// installer/variant_resources.h), one line each: "<combination>：<action>"
// and CR LF. Absent when all are free or the list is empty. A record cut
// short ends the list.
Text HeldHotkeys(ByteView list, HotkeyTrial isFree);

// What the box after the success message says of them; absent for an absent
// text.
Text HeldHotkeysMessage(const Text& held);
