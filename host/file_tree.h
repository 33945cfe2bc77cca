// Whole-tree operations that keep a folder recoverable while it is replaced.
#pragma once
#include "host/text.h"

// Renames a file or folder in place (same volume).
bool MoveEntry(TextRef from, TextRef to);
// Removes the folder and everything in it, read-only files and names that
// begin with a dot included. Links are removed as themselves, never followed.
bool DeleteTreeEntirely(TextRef path);
// Copies into `to` what DeleteDirectory leaves of `from`: entries whose names
// begin with a dot (whole), read-only files, and the folders that hold them.
// Creates `to` only when there is something to copy. Links are not copied.
bool CopyKeptEntries(TextRef from, TextRef to);
