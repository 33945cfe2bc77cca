// Ending the running player before its folder is touched. The folder may
// only be swapped once no player runs: a player that lives on would write
// its old settings back over the new ones when it exits.
#pragma once
#include <stdint.h>

#include "host/process.h"

// How long the ended player may take to be gone.
constexpr uint32_t kPlayerExitWaitMs = 5000;

// Ends the player (the process TerminateProcessByName would pick) and waits
// for it. True when no process of the player's image name runs afterwards:
// also when the user had already closed it. False when the player could not
// be opened or ended, did not exit within the wait, or another one still runs.
bool EndPlayer(const ProcessEndSteps& steps);
