// The configuration that an installation replaced stays whole beside the new
// one under a dated name, "configuration.before-<scheme>-<yyyymmdd>-<hhmm>",
// so that going back is a rename. A profile holds a few of them at most; the
// oldest goes first.
#pragma once
#include <windows.h>

#include "host/text/text.h"

// The message of a successful install (installer/install/install_scheme.cpp) says 3.
constexpr int kMaxKeptConfigurations = 3;

// "<folder>.before-<scheme>-<yyyymmdd>-<hhmm>", and "-<n>" after it for n > 1.
// The scheme's name is made fit for a Windows file name: characters that
// Windows refuses in names become '_', double-byte characters stay whole,
// and it is cut to at most 40 bytes. An empty name leaves its part out.
Text KeptConfigurationName(TextRef folder, TextRef scheme, const SYSTEMTIME& time, int n);
// Renames `aside` (the replaced configuration of `folder`) to the first free
// kept name for the time, then removes the oldest kept folders of `folder`
// beyond kMaxKeptConfigurations; the one kept now is never among them.
// The result is the folder that holds the replaced configuration now: the
// kept name, or `aside` itself when it could not be renamed.
Text KeepReplacedConfiguration(TextRef aside, TextRef folder, TextRef scheme,
                               const SYSTEMTIME& time);
// Its two steps: the rename to the first free kept name (the kept name, or
// an empty text when it could not be renamed), and the removal of the
// oldest kept folders of `folder` beyond kMaxKeptConfigurations, `keptNow`
// never among them; the entry that restores a removed folder goes with it,
// and its restorer (installer/undo/restorer.h).
Text MoveToKeptName(TextRef aside, TextRef folder, TextRef scheme, const SYSTEMTIME& time);
void RemoveOldestKept(TextRef folder, TextRef keptNow);
// Whether `kept` names a kept folder of a configuration folder
// ("...\configuration.before-...-<yyyymmdd>-<hhmm>[-<n>]"), and the time in
// its name.
bool KeptStampOf(TextRef kept, SYSTEMTIME* time);
// The names of the folders kept beside `folder` now, as one text, each
// between line feeds (no name holds one, nor does a double-byte character).
Text KeptFolderNames(TextRef folder);
// The kept folder of `folder` that an install of `scheme` made since
// `before` (KeptFolderNames taken then) was listed: one not among those
// names (the newest by its stamp, should there be several); empty when
// there is none. The elevated copy's starter learns so what the copy kept,
// whatever the clock did meanwhile.
Text KeptFolderMadeSince(TextRef folder, TextRef scheme, TextRef before);
