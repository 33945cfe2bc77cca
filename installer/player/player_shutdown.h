// Ending the running player before its folder is touched. The folder may
// only be swapped once no player runs: a player that lives on would write
// its old settings back over the new ones when it exits.
#pragma once
#include <stdint.h>

#include "host/process/privilege.h"
#include "host/process/process.h"

// How long the players asked to close may take to be gone, together.
constexpr uint32_t kPlayerCloseWaitMs = 10000;
// How long the ended player may take to be gone.
constexpr uint32_t kPlayerExitWaitMs = 5000;
// The most players asked to close at once.
constexpr int kMaxPlayersAsked = 16;

// Asks every running player to close, as the user would close it, and waits
// for them while the window's messages are handled; then ends the one that
// TerminateProcessByName would pick, if it still runs, and waits for it.
// True when no process of the player's image name runs afterwards: also when
// the user had already closed it. False when a player that stayed could not
// be opened or ended, did not exit within the wait, or another one still runs.
// In the elevated copy, which may run as another account than the user's,
// the lookups, waits and ends run with the administrator's SeDebugPrivilege
// enabled (host/process/privilege.h), and only while they run.
bool EndPlayer(const ProcessEndSteps& steps);
// The same with `privilege` enabled around it (null: none).
bool EndPlayer(const ProcessEndSteps& steps, const PrivilegeSteps* privilege);
