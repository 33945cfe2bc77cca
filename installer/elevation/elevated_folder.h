// Which folder the elevated copy may change.
#pragma once
#include <windows.h>

#include "host/files/held_folders.h"
#include "host/text/text.h"
#include "installer/elevation/folder_policy.h"

// Whether the elevated copy may install into the handed folder: it is the
// folder of the player running in this session (runningPlayerFolder), that
// player keeps its profile there (no user profiles), and no level of its
// path is a link or junction. Every level is held in `held` first, so that
// nothing can move what is checked; they stay held when it is accepted,
// until `held` lets them go.
bool IsHandedFolderAcceptable(TextRef handed, TextRef runningPlayerFolder, HeldPath& held);
// The folder policy (installer/elevation/folder_policy.h) for the held levels, read
// through their handles with `steps`, trusting `self` as well.
FolderVerdict JudgeHeldFolder(const HeldPath& held, const FolderHoldSteps& steps, PSID self);
// The account this process runs as; null when it cannot be read.
PSID OwnAccount();
// From now on every folder that is held as itself (HoldFolderItself, and so
// every folder the steps walk, copy into or delete) is judged as a folder
// below the target (JudgeFolderBelow), trusting this process's account.
void JudgeEveryFolderBelowTarget();
// The first folder that judge refused, as it was named, and why; an empty
// text when it refused none.
const Text& FolderRefusedBelowTarget(FolderVerdict* verdict);
