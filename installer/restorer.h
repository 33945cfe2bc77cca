// The restorer: a copy of the installer that the entry in Windows' list of
// installed programs runs to bring a kept configuration back
// (installer/restore_configuration.h). It lives in the user's own local
// application-data folder, one per profile folder, named after the entry:
// it still works once the downloaded installer is deleted, the kept folder
// stays exactly the old configuration, and a profile folder that only an
// administrator may change gets one all the same.
#pragma once
#include "host/text.h"

// The restorer's path for a profile folder; empty when the user's folder is
// not known.
Text RestorerPathFor(TextRef target);
// Copies this program's executable to the restorer's path for `target`;
// true when it is there.
bool MakeRestorer(TextRef target);
// Removes the restorer for `target`.
void RemoveRestorerFor(TextRef target);
// The entry of `target` and its restorer go when the entry restores `kept`,
// a folder that goes; never in the elevated copy, whose account may not be
// the user's.
void ForgetUndoOf(TextRef target, TextRef kept);
// This program is the restorer for `target` (and not, say, a downloaded
// installer started with the restorer's command line).
bool RunsAsRestorerFor(TextRef target);
// A running program cannot remove its own file: once this process has ended,
// the system's command processor (from the system folder, started in it)
// removes it and its folder when empty, trying for up to half a minute.
// Called by the restorer as it ends.
void RemoveThisRestorerOnceEnded();
