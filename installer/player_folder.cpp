#include "installer/player_folder.h"

#include "winutil/image_path.h"

namespace {
constexpr char kPlayerImageTail[] = "\\foobar2000.exe";
constexpr int kPlayerImageTailLength = 15;
}  // namespace

Text PlayerFolderFromImagePath(TextRef imagePath) {
  if (TextLength(imagePath) <= kPlayerImageTailLength) return Text();
  if (CompareText(ToLowerText(RightText(imagePath, kPlayerImageTailLength)), kPlayerImageTail) != 0) {
    return Text();
  }
  return DropTrailingChars(imagePath, kPlayerImageTailLength);
}
