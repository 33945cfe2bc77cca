// Finding a running process by its image name: the file name of its
// executable, without directory, as the process list reports it. Both go
// through the one walk of host/process/process_list.h.
#pragma once
#include <windows.h>

#include "host/process/process_list.h"
#include "host/text/text.h"

// True when at least one running process has the image name. Unless
// caseSensitive, names match as file names do (SameImageName), and the
// caller's imageName is first replaced by its lower-cased form (ASCII
// letters only); the variable stays lower-cased afterwards, found or not.
bool ProcessExists(Text& imageName, bool caseSensitive = false, ProcessFilter only = nullptr);
// The id of the first process in the process list's order that has the image
// name, or 0. Unless caseSensitive, names match as file names do.
DWORD FindProcessId(TextRef imageName, bool caseSensitive = false, ProcessFilter only = nullptr);
