// Entry names that stay inside the destination folder.
#pragma once
#include <stdint.h>

#include "host/text/text.h"

// False for a name that would leave the folder it is joined to: a leading
// slash or backslash, a drive letter and colon, or a segment of only dots
// (and spaces) with at least two dots, such as "..". Segments are split at
// every slash and backslash byte, the second byte of a double-byte character
// included, so no reading of the name finds a parent segment that this one
// misses.
bool IsConfinedEntryName(TextRef name);

// The room for a central record's extra field; a longer field is not read.
constexpr uint32_t kCentralExtraBytes = 1024;

// An entry's name as the program holds it (code page 936): the name field as
// stored, or, when the record's extra field holds a Unicode path block (tag
// 0x7075, version 1) whose CRC-32 matches the name field, that block's UTF-8
// name converted to code page 936, if it converts exactly. A block that does
// not match was left behind by a tool that changed the name, and a name that
// the code page cannot carry has no form here: both leave the name field.
Text EntryNameFromRecord(const char* nameField, uint32_t nameLength, const uint8_t* extra,
                         uint32_t extraSize);
