// Finding a running process by its image name: the file name of its
// executable, without directory, as the process list reports it.
#pragma once
#include <windows.h>

#include "host/text.h"

// Which of the processes of the name count (InThisSession, host/process.h);
// null counts all.
using ProcessFilter = bool (*)(DWORD processId);

// True when at least one running process has the image name. Unless
// caseSensitive, the caller's imageName is first replaced by its lower-cased
// form (ASCII letters only) and compared with each lower-cased process name;
// the variable stays lower-cased afterwards, found or not.
bool ProcessExists(Text& imageName, bool caseSensitive = false, ProcessFilter only = nullptr);
// The id of the first process in the process list's order that has the image
// name, or 0. Unless caseSensitive, ASCII letters match in either case.
DWORD FindProcessId(TextRef imageName, bool caseSensitive = false, ProcessFilter only = nullptr);
