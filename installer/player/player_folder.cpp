#include "installer/player/player_folder.h"

#include <windows.h>

#include "host/files/file_calls.h"
#include "host/files/shell_folders.h"
#include "host/process/process_list.h"
#include "host/text/path_chars.h"
#include "winutil/image_version.h"

namespace {
bool IsFile(const Text& path) {
  DWORD attributes = GetFileAttributes936(path.Str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

Text PlayerFolderFromImagePath(TextRef imagePath) {
  int cut = LastBackslash(imagePath);
  if (cut <= 0 || !SameImageName(imagePath.p + cut + 1, kPlayerImage)) return Text();
  return LeftText(imagePath, cut);
}

bool UsesUserProfiles(TextRef playerFolder) {
  return TextLength(playerFolder) > 0 && IsFile(JoinText(playerFolder, "\\", kUserProfilesMarker));
}

Text ProfileFolderOf(TextRef playerFolder, TextRef appDataFolder) {
  if (TextLength(playerFolder) == 0) return Text();
  if (!UsesUserProfiles(playerFolder)) return Text(playerFolder.p);
  if (TextLength(appDataFolder) == 0) return Text();
  return JoinText(appDataFolder, "foobar2000");
}

bool IsUnsupportedPlayerSeries(TextRef playerImagePath) {
  return ExecutableMajorVersion(playerImagePath) >= kFirstUnsupportedMajorVersion;
}

bool IsPerUserProfile(TextRef target) {
  Text perUser = JoinText(GetSpecialFolder(kFolderAppData), "foobar2000");
  return CompareText(ToLowerText(perUser), ToLowerText(target)) == 0;
}

bool HoldsPlayer(TextRef folder) {
  return TextLength(folder) > 0 && IsFile(JoinText(folder, "\\", kPlayerImage));
}
