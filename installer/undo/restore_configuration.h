// Going back in one step: the restorer (installer/undo/restorer.h), started by
// the entry in Windows' list of installed programs with
//   --restore "<kept folder>"
// asks once, closes the player of that profile folder, keeps the current
// configuration whole under a dated name, makes the kept folder the
// configuration again, starts the player again and tells the outcome. The
// entry and the restorer go with a restore that is done, and with a kept
// folder that is gone.
#pragma once
#include "host/text/text.h"

// The command line (program name first) asks for a restore.
bool IsRestoreCommandLine(const char* commandLine);
// ...and it is the entry's command as written: the switch, exactly one
// quoted folder, nothing after it. Any other restore command line is
// refused, never read in part.
bool IsWholeRestoreCommandLine(const char* commandLine);

// The last rename of a restore, as a table so that a failure of each can be
// tested: `move` renames in place, retried for a few seconds.
struct RestoreRenameSteps {
  bool (*move)(TextRef from, TextRef to);
};
const RestoreRenameSteps& SystemRestoreRenameSteps();
enum class RenameOutcome {
  kRestored,   // the kept folder is the configuration now
  kUnchanged,  // it could not be renamed; the current configuration is back under its name
  kStranded,   // neither: the current configuration is left under `keptNow`
};
// Makes `kept` the configuration folder `configuration`, whose current
// folder was renamed to `keptNow` before (empty when there was none); when
// that fails, renames `keptNow` back.
RenameOutcome MoveKeptIntoPlace(TextRef kept, TextRef configuration, TextRef keptNow,
                                const RestoreRenameSteps& steps);
// The restore of `kept`; ends the program. Trusts only what it checks:
// `kept` must be a plain full path (host/files/path_levels.h) of a kept folder
// ("configuration.before-...-<yyyymmdd>-<hhmm>") beside the configuration
// folder of the profile folder it is in, and nothing else is renamed or
// deleted. A kept folder that cannot be reached (its drive is not there)
// changes nothing and keeps the entry.
[[noreturn]] void RestoreKeptConfiguration(TextRef kept);
