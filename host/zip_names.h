// Entry names that stay inside the destination folder.
#pragma once
#include "host/text.h"

// False for a name that would leave the folder it is joined to: a leading
// slash or backslash, a drive letter and colon, or a segment of only dots
// (and spaces) with at least two dots, such as "..". Segments are split at
// every slash and backslash byte, the second byte of a double-byte character
// included, so no reading of the name finds a parent segment that this one
// misses.
bool IsConfinedEntryName(TextRef name);
