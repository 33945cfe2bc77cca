// The installer's decisions that need no window: which folder a running
// portable player makes the target.
#include <gtest/gtest.h>

#include "installer/player_folder.h"

namespace {

TEST(PlayerFolderFromImagePath, OnlyThePlayersOwnExecutableNamesAFolder) {
  struct Case {
    const char* imagePath;
    const char* folder;  // "" : refused
  } cases[] = {
      {"D:\\Apps\\foobar2000\\foobar2000.exe", "D:\\Apps\\foobar2000"},
      {"C:\\Program Files (x86)\\foobar2000\\FooBar2000.EXE", "C:\\Program Files (x86)\\foobar2000"},
      {"C:\\播放器\\foobar2000.exe", "C:\\播放器"},
      {"C:\\foobar2000.exe", "C:"},
      // The player ended meanwhile, or its modules could not be read.
      {"", ""},
      {"\\foobar2000.exe", ""},
      {"foobar2000.exe", ""},
      // Process id 0 describes the installer itself; never install beside it.
      {"C:\\Downloads\\brisko-installer.exe", ""},
      {"C:\\Apps\\foobar2000\\foobar2000.exe.old", ""},
      {"C:\\Apps\\foobar2000\\myfoobar2000.exe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imagePath);
    Text folder = PlayerFolderFromImagePath(c.imagePath);
    EXPECT_STREQ(folder.Str(), c.folder);
  }
}

}  // namespace
