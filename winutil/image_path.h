// The full path of a process's executable.
#pragma once
#include <windows.h>

#include "host/text.h"

// The path of the process's executable as a user would type it (see
// NormalizeModulePath); for process id 4 (System) the system directory with
// a trailing backslash; empty when the process's modules cannot be listed.
// Id 0 is the calling process.
Text GetProcessImagePath(DWORD processId);
// The system directory, ending with a backslash; empty if Windows reports
// none.
Text GetSystemDirectoryPath();
// text without its last count bytes; empty when count is not less than the
// length.
Text DropTrailingChars(TextRef text, int count);
// A module path in kernel form made a drive path: "\SystemRoot\..." (that
// case exactly) starts with the value of %SystemRoot% instead, and "\??\" is
// dropped. Other paths come back unchanged.
Text NormalizeModulePath(TextRef path);
