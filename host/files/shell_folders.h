// The shell's special folders.
#pragma once
#include "host/text/text.h"
#include "host/text/wide_text.h"

constexpr int kFolderAppData = 8;  // per-user application data
constexpr int kFolderTemp = 11;    // temporary files
constexpr int kFolderLocalAppData = 0x1C;  // per-user data that does not roam (made if missing)

// The folder's path ending with a backslash, or an empty text when the kind is
// unknown or Windows cannot say. A level whose name holds a character that
// code page 936 lacks is given in its short form (PathFromWide); where it has
// none, the result is empty and `uncarried` (when given) names the folder as
// Windows gave it.
Text GetSpecialFolder(int kind, WideString* uncarried = nullptr);
