// The player that the startup gate requires: a process of the player's image
// name (kPlayerImage, installer/player/player_folder.h) in this session. Players of
// other sessions belong to other users: neither a reason to run nor a folder
// to install into.
#pragma once
#include <windows.h>

// Such a player runs (ProcessExists in its case-insensitive mode).
bool PlayerRunsInThisSession();
// The first such player in the process list's order (FindProcessId in its
// case-insensitive mode); 0 when there is none.
DWORD RunningPlayerId();
