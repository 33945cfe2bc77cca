#include "installer/player/player_shutdown.h"

#include "host/ui/messages.h"
#include "installer/player/player_folder.h"
#include "installer/player/player_restart.h"
#include "installer/program_state.h"

namespace {


static_assert(kMaxPlayersAsked <= kMaxWaitHandles, "one wait covers every player asked");

// A player asked to close saves what it holds (its playlists, its library,
// its settings) and goes. Each one is opened before it is asked, so that the
// wait is on the process that was asked. One that cannot be asked (it shows
// no window, or it runs elevated) is left to the end below.
void AskPlayersToClose(const ProcessEndSteps& steps) {
  DWORD ids[kMaxPlayersAsked];
  int listed = steps.listRunning(kPlayerImage, ids, kMaxPlayersAsked);
  // Each one comes back when the program ends, whatever the outcome.
  NotePlayers(ids, listed);
  StartNotedPlayersAtExit();
  HANDLE asked[kMaxPlayersAsked];
  int count = 0;
  for (int i = 0; i < listed; ++i) {
    HANDLE process = steps.open(ids[i]);
    if (!process) continue;
    if (steps.askToClose(ids[i])) {
      asked[count++] = process;
    } else {
      steps.close(process);
    }
  }
  if (count) steps.waitClosed(asked, count, kPlayerCloseWaitMs);
  for (int i = 0; i < count; ++i) steps.close(asked[i]);
}

// The picked player has exited, or there was none to pick. A process that
// cannot be opened is left to the final look at the process list: it has
// either gone already or is still listed.
bool EndPickedPlayer(const ProcessEndSteps& steps) {
  DWORD id = steps.find(kPlayerImage);
  if (!id) return true;
  HANDLE process = steps.open(id);
  if (!process) return true;
  // Ending fails for a process that is already exiting; only one that is
  // still there counts as not ended.
  bool gone = steps.terminate(process) ? steps.waitGone(process, kPlayerExitWaitMs)
                                       : steps.waitGone(process, 0);
  steps.close(process);
  return gone;
}

}  // namespace

bool EndPlayer(const ProcessEndSteps& steps) {
  return EndPlayer(steps, StartedAsElevatedCopy() ? &SystemPrivilegeSteps() : nullptr);
}

bool EndPlayer(const ProcessEndSteps& steps, const PrivilegeSteps* privilege) {
  PrivilegeScope players(privilege);
  AskPlayersToClose(steps);
  return EndPickedPlayer(steps) && !steps.anyRunning(kPlayerImage);
}
