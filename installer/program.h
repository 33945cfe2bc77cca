// The program's entry and its two program-wide texts.
#pragma once
#include "host/text.h"

// The scheme's name and the player's profile folder (never ending with a
// backslash); set by the startup gate, released by the exit hook.
extern Text SchemeName;
extern Text TargetDir;

int ProgramMain();
// The exit hook.
void ReleaseGlobals();
