// Whole-tree operations that keep a folder recoverable while it is replaced.
#pragma once
#include "host/text/text.h"

// Renames a file or folder in place (same volume).
bool MoveEntry(TextRef from, TextRef to);
// Removes the folder and everything in it (each folder held as itself while
// it is emptied), read-only files and names that
// begin with a dot included; true when it is gone. Links are removed as
// themselves, never followed; where Windows cannot open the link itself
// (Unix links under Wine) it stays, and so does its folder. A bare drive
// (C:, C:\) is refused.
bool DeleteTreeEntirely(TextRef path);
// Copies into `to` the entries of `from` that stay where a folder is emptied
// rather than removed whole: entries whose names begin with a dot (whole),
// read-only files, and the folders that hold them.
// Creates `to` only when there is something to copy. Links are not copied,
// and nothing is copied over an entry that is there. Each folder copied from
// or into is held as itself (and judged, host/files/held_folders.h) while its
// entries are copied.
bool CopyKeptEntries(TextRef from, TextRef to);
// Holds each folder of the tree in turn, as the walk of the steps above
// does, and so judges it; false when one cannot be held or listed.
bool HoldEachFolderOfTree(TextRef path);
