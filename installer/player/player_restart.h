// The players that the installation closed are started again when the
// program ends, after the last box, whatever the outcome: the user is left
// with the player running, as before. Runs that closed nothing start
// nothing, and the elevated copy never starts a player: its starter does,
// with the user's own rights, once the copy has ended.
#pragma once
#include <windows.h>

#include "host/text/text.h"

// Records the image path of each of the processes, once per path, and
// whether the path of one could not be read or carried (a player that,
// once closed, cannot be started again); nothing in the elevated copy.
void NotePlayers(const DWORD* ids, int count);
// The noted players are started again when the program ends (an exit hook
// of ExitProgram, which every end passes after its last box).
void StartNotedPlayersAtExit();
// None of the noted players is started at the end after all: their profile
// was left without its configuration, which the user must put back first.
void StartNoNotedPlayer();

// The steps of starting a player again, as a table so that the decisions can
// be tested without starting programs.
struct PlayerStartSteps {
  // A process of this session runs from the path.
  bool (*runs)(TextRef path);
  // Starts the program at the path with the desktop user's normal rights
  // (host/process/desktop_start.h); false when it could not be started.
  bool (*start)(TextRef path);
  // Tells the user that the player could not be started and can be started
  // by hand; an empty path: that a player was closed whose path could not be
  // read or carried.
  void (*tellNotStarted)(TextRef path);
};
const PlayerStartSteps& SystemPlayerStartSteps();
// A start through the desktop's shell (`start`, StartThroughDesktop), which
// answers success whatever comes of it: true only once a process runs from
// the path (`runs`), asked until waitMs have passed.
bool StartedThroughDesktop(TextRef path, bool (*start)(TextRef), bool (*runs)(TextRef),
                           uint32_t waitMs);

// Once StartNotedPlayersAtExit was called: starts each noted player from
// whose path no process runs (a player that still runs, or that the user
// started meanwhile, is left alone), and tells about each one that does not
// start, and once about the players noted without a path. Forgets the
// record either way.
void StartNotedPlayers(const PlayerStartSteps& steps);
