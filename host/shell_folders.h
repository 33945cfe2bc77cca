// The shell's special folders.
#pragma once
#include "host/text.h"

constexpr int kFolderAppData = 8;  // per-user application data
constexpr int kFolderTemp = 11;    // temporary files

// The folder's path ending with a backslash, or an empty text when the kind is
// unknown or Windows cannot say. A path with a character that code page 936
// lacks is given in its short form (PathFromWide), or is empty when it has
// none that converts.
Text GetSpecialFolder(int kind);
