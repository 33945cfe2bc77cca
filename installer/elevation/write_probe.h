// The write trial: whether this process can create files in the target
// folder, and what a refusal means.
#pragma once
#include <windows.h>

#include "host/text/text.h"

// ERROR_SUCCESS when this process can create files in the folder (tried,
// then removed), else the error that the trial met.
DWORD FolderWriteError(TextRef folder);
inline bool CanWriteFolder(TextRef folder) { return FolderWriteError(folder) == ERROR_SUCCESS; }

enum class WriteAccess {
  kWritable,
  kAskAdministrator,  // only an administrator may write here
  kFails,             // no rights would help, or none may be asked for
};
// What a failed trial means: only ERROR_ACCESS_DENIED is answered by asking
// for administrator rights, and never for a per-user folder, which is the
// user's own. A full disk, a write-protected card or a removed drive fails.
WriteAccess DecideOnWriteError(DWORD error, bool perUserFolder);
