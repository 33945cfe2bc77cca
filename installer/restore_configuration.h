// Going back in one step: the restorer (installer/restorer.h), started by
// the entry in Windows' list of installed programs with
//   --restore "<kept folder>"
// asks once, closes the player of that profile folder, keeps the current
// configuration whole under a dated name, makes the kept folder the
// configuration again, starts the player again and tells the outcome. The
// entry and the restorer go with a restore that is done, and with a kept
// folder that is gone.
#pragma once
#include "host/text.h"

// The command line (program name first) asks for a restore.
bool IsRestoreCommandLine(const char* commandLine);
// The restore of `kept`; ends the program. Trusts only what it checks:
// `kept` must be a kept folder ("configuration.before-...-<yyyymmdd>-<hhmm>")
// beside the configuration folder of the profile folder it is in, and
// nothing else is renamed or deleted.
[[noreturn]] void RestoreKeptConfiguration(TextRef kept);
