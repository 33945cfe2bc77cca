#include "installer/player_shutdown.h"

namespace {

constexpr char kPlayerImage[] = "foobar2000.exe";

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
  return EndPickedPlayer(steps) && !steps.anyRunning(kPlayerImage);
}
