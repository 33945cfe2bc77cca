// Where the running player keeps its configuration: the folder of its
// executable, and from that its profile folder, as the player decides it.
#pragma once
#include "host/text.h"

// The path without its last 15 bytes ("\foobar2000.exe"), or an empty text
// when the path does not end with that name (compared without regard to
// case): a path that is empty, too short, or names another program must
// never become the folder to install into.
Text PlayerFolderFromImagePath(TextRef imagePath);

// The file in the player's folder that switches user profiles on.
constexpr char kUserProfilesMarker[] = "user_profiles_enabled";
// The profile folder of the player installed in playerFolder: the per-user
// folder foobar2000 in appDataFolder (which ends with a backslash) when the
// player's folder holds the marker file, else the player's folder itself
// (a portable player). Empty when the folder it would be cannot be named.
Text ProfileFolderOf(TextRef playerFolder, TextRef appDataFolder);

// The schemes are configuration folders of the player's 1.x series; the
// 2.x series keeps its profile elsewhere and in another form.
constexpr int kFirstUnsupportedMajorVersion = 2;
// The executable's version information names a series that the schemes are
// not for. An executable without version information counts as 1.x.
bool IsUnsupportedPlayerSeries(TextRef playerImagePath);
