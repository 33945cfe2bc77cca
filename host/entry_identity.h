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

#include "host/text.h"

// The path Windows gives for what `path` opens as without following links;
// empty when the volume cannot say, and always on Windows XP, which cannot
// name an open handle's path: there the attributes of the listing decide
// alone (XP has junctions and mount points, which show the reparse
// attribute, and no symbolic links).
Text OpenedPath(const char* path);
// The same for a handle already open.
Text OpenedPath(HANDLE handle);
// The same in UTF-16, as Windows gives it (every character kept, so paths
// that differ only in a character code page 936 lacks stay apart): its
// length, or 0 when it cannot be named or does not fit `room`.
int FinalPathOf(HANDLE handle, wchar_t* buffer, int room);
// Whether the entry `name` of a folder whose opened path is `folderOpened`
// opens as itself. A folder whose volume cannot name open handles leaves the
// decision to the attributes of the listing (true).
bool OpensAsItself(const Text& folderOpened, const char* path, const char* name);
// For a path already found to be a link (IsLinkEntry): true when the handle
// opened on it without following links is that link (a reparse point) and
// not what it points to.
bool IsLinkItself(const char* path);
