#include "installer/player/running_player.h"

#include "host/process/process.h"
#include "host/text/text.h"
#include "installer/player/player_folder.h"
#include "winutil/process_lookup.h"

bool PlayerRunsInThisSession() {
  // ProcessExists lower-cases the variable it is given.
  Text playerImage(kPlayerImage);
  return ProcessExists(playerImage, false, InThisSession);
}

DWORD RunningPlayerId() { return FindProcessId(kPlayerImage, false, InThisSession); }
