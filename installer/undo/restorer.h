// The restorer: a copy of the installer that the entry in Windows' list of
// installed programs runs to bring a kept configuration back
// (installer/undo/restore_configuration.h). It lives in the user's own local
// application-data folder, one per profile folder, named after the entry's
// key: it still works once the downloaded installer is deleted, the kept
// folder stays exactly the old configuration, and a profile folder that only
// an administrator may change gets one all the same.
#pragma once
#include "host/text/text.h"

// The key of the entry that concerns `target` for this process: a restorer
// finds its own entry by its own file name (the folder's short names or the
// way it is written may have changed since the install); any other process
// by the folder (UninstallKeyName). Empty when there is none.
Text UndoKeyFor(TextRef target);
// The restorer's path for an entry's key; empty when the user's folder is
// not known or there is no key.
Text RestorerPathFor(TextRef key);
// Copies this program's executable to the restorer's path for `key`; true
// when it is there.
bool MakeRestorer(TextRef key);
// Removes the restorer for `key`; never this program's own file.
void RemoveRestorerFor(TextRef key);
// The entry of `target` and its restorer go when the entry restores `kept`,
// a folder that goes; never in the elevated copy, whose account may not be
// the user's, and never when the entry cannot be read.
void ForgetUndoOf(TextRef target, TextRef kept);
// This program is a restorer: a file named after an entry's key in the
// restorers' folder (and not, say, a downloaded installer started with the
// restorer's command line).
bool RunsAsRestorer();
// A running program cannot remove its own file. This one is renamed to a name
// of its own at once (so that a newer restorer written to its name meanwhile
// stays), and once this process has ended the system's command processor
// (from the system folder, started in it) removes it and the folder when
// empty, trying for up to half a minute. Called by the restorer as it ends.
void RemoveThisRestorerOnceEnded();
