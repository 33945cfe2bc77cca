// Whether a folder entry is what its name says, or a link that Windows
// cannot open as itself.
//
// Under Wine a Unix symbolic link opens as what it points to, even with
// FILE_FLAG_OPEN_REPARSE_POINT, and deleting it, or changing its attributes,
// acts on that instead: the file, or the folder once it is empty. A link to a
// file does not even show FILE_ATTRIBUTE_REPARSE_POINT. Whatever removes or
// changes entries asks here first.
#pragma once
#include <windows.h>

// The path Windows gives for what `handle` was opened on, in UTF-16 as
// Windows gives it (every character kept, so paths that differ only in a
// character code page 936 lacks stay apart): its length, or 0 when the
// volume cannot say, and always on Windows XP, which cannot name an open
// handle's path (there the attributes of the listing decide alone: XP has
// junctions and mount points, which show the reparse attribute, and no
// symbolic links), or when it does not fit `room`.
int FinalPathOf(HANDLE handle, wchar_t* buffer, int room);
// Whether the entry at `path`, which its folder lists by the long name
// `name`, opens as itself without following links: its final path is that
// of the folder (`folderOpened`, FinalPathOf of the held folder, `length`
// characters) and `name`, compared in UTF-16 as held levels are
// (SameWideName), so that an entry reached by its short name, as one whose
// long name code page 936 lacks is, is itself too. A folder whose volume
// cannot name open handles (length 0) leaves the decision to the
// attributes of the listing (true).
bool OpensAsItself(const wchar_t* folderOpened, int length, const char* path, const wchar_t* name);
// For a path already found to be a link (IsLinkEntry): true when the handle
// opened on it without following links is that link (a reparse point) and
// not what it points to.
bool IsLinkItself(const char* path);
// Whether the folder at `path`, opened as itself, is the folder open as
// `held`: the same volume and file index (GetFileInformationByHandle, on
// every Windows), whatever the texts of their paths say.
bool IsHeldFolder(const char* path, HANDLE held);
