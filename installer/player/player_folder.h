// Where the running player keeps its configuration: the folder of its
// executable, and from that its profile folder, as the player decides it.
#pragma once
#include "host/text/text.h"

// The player's image name: what its process is looked up by, and the file
// name of its executable.
constexpr char kPlayerImage[] = "foobar2000.exe";

// The folder of the executable, without the backslash, or an empty text when
// the path's file name is not kPlayerImage (by the rule of SameImageName,
// host/process/process_list.h): a path that is empty, too short, or names another
// program must never become the folder to install into.
Text PlayerFolderFromImagePath(TextRef imagePath);

// The file in the player's folder that switches user profiles on.
constexpr char kUserProfilesMarker[] = "user_profiles_enabled";
// The player installed in playerFolder keeps its profile in the user's own
// application-data folder: the marker file is there.
bool UsesUserProfiles(TextRef playerFolder);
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
// The folder is the player's profile in the user's own application-data
// folder, which never needs an administrator.
bool IsPerUserProfile(TextRef target);
// The folder holds the player's executable: a player's own folder.
bool HoldsPlayer(TextRef folder);
