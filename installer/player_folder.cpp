#include "installer/player_folder.h"

#include <windows.h>

#include "host/file_calls.h"
#include "winutil/image_path.h"
#include "winutil/image_version.h"

namespace {
constexpr char kPlayerImageTail[] = "\\foobar2000.exe";
constexpr int kPlayerImageTailLength = 15;

bool IsFile(const Text& path) {
  DWORD attributes = GetFileAttributes936(path.Str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

Text PlayerFolderFromImagePath(TextRef imagePath) {
  if (TextLength(imagePath) <= kPlayerImageTailLength) return Text();
  if (CompareText(ToLowerText(RightText(imagePath, kPlayerImageTailLength)), kPlayerImageTail) != 0) {
    return Text();
  }
  return DropTrailingChars(imagePath, kPlayerImageTailLength);
}

Text ProfileFolderOf(TextRef playerFolder, TextRef appDataFolder) {
  if (TextLength(playerFolder) == 0) return Text();
  if (!IsFile(JoinText(playerFolder, "\\", kUserProfilesMarker))) return Text(playerFolder.p);
  if (TextLength(appDataFolder) == 0) return Text();
  return JoinText(appDataFolder, "foobar2000");
}

bool IsUnsupportedPlayerSeries(TextRef playerImagePath) {
  return ExecutableMajorVersion(playerImagePath) >= kFirstUnsupportedMajorVersion;
}
