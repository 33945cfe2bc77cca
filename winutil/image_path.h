// The full path of a process's executable.
#pragma once
#include <windows.h>

#include "host/text/text.h"
#include "host/text/wide_text.h"

// The path of the process's executable as a user would type it (see
// NormalizeModulePath); for process id 4 (System) the system directory with
// a trailing backslash; empty when the path cannot be read. Id 0 is the
// calling process. Read with ReadImagePathByQuery where that can open the
// process, else with ReadImagePathBySnapshot. A path that code page 936
// cannot carry (PathFromWide) is empty, and `uncarried` (when given) names
// the folder that it could not carry, as Windows gave it.
Text GetProcessImagePath(DWORD processId, WideString* uncarried = nullptr);
// The two ways of reading the path, as they come from Windows:
// QueryFullProcessImageNameA with PROCESS_QUERY_LIMITED_INFORMATION (Windows
// Vista and later, also across 32 and 64 bits and against an elevated
// process). False when this Windows has no such call or the process cannot be
// opened; else true, with *path empty when the path cannot be read.
bool ReadImagePathByQuery(DWORD processId, Text* path, WideString* uncarried = nullptr);
// The first module of a module snapshot (every Windows; fails from a 32-bit
// process against a 64-bit one). Empty when the modules cannot be listed.
Text ReadImagePathBySnapshot(DWORD processId, WideString* uncarried = nullptr);
// Takes the module snapshot with `take` (CreateToolhelp32Snapshot), again
// while it fails with ERROR_BAD_LENGTH, a bounded number of times.
HANDLE TakeModuleSnapshot(DWORD processId, HANDLE(WINAPI* take)(DWORD, DWORD));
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
