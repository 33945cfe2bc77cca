// Entry names that stay inside the destination folder.
#pragma once
#include "host/text.h"

// False for a name that would leave the folder it is joined to: a leading
// slash or backslash, a drive letter and colon, or a segment of dots (and
// spaces) such as "..". Segments are split both by characters of code page
// 936 and by plain bytes, so a separator hidden in a double-byte character
// is judged both ways.
bool IsConfinedEntryName(TextRef name);
