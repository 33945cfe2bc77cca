// The program-wide state: set by the startup gate, read by the window and
// the installation, released by the exit hook (installer/program.h).
#pragma once
#include "host/files/held_folders.h"
#include "host/text/text.h"

// The scheme's name and the player's profile folder (never ending with a
// backslash).
extern Text SchemeName;
extern Text TargetDir;

// This process is the elevated copy (installer/elevation/elevation_handoff.h): set
// once by the startup gate, when it has taken the handoff.
bool StartedAsElevatedCopy();
void MarkStartedAsElevatedCopy();

// The elevated copy's target, every level of its path held from before it
// is checked until the program ends (installer/elevation/elevated_folder.h).
HeldPath& HeldTarget();
