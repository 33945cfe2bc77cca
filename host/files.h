// Deleting folders and files, writing a file in one piece.
#pragma once
#include <initializer_list>

#include "host/text.h"

// Empties the folder and removes it; true when the folder itself is gone.
// Entries whose names begin with a dot are kept, and so is every folder that
// still holds something. A bare drive (C:, C:\) is refused. Links (junctions,
// symbolic links) are never followed: only the link itself is removed, and
// where Windows cannot open the link itself (Unix links under Wine) it stays.
bool DeleteDirectory(TextRef path);
bool DeleteFileAt(TextRef path);
// Creates or truncates the file and writes the values in order; true when the
// file was created and every byte written.
bool WriteBytesToFile(TextRef path, std::initializer_list<ByteView> values);
