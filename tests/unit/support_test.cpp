// The test support that every Windows test stands on (tests/support): a
// scratch folder goes with everything in it and never reaches through a
// link, and paths with a trail byte 0x5C are walked as whole characters.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cp936.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tree.h"
#include "support/unix.h"
#include "test_paths.h"

namespace {

using Tree = std::vector<std::string>;

// Folders, a read-only file and links to a folder and a file outside: the
// folder goes, what the links point at stays as it was.
TEST(ScratchFolder, GoesWithEverythingInItAndNeverThroughLinks) {
  ScratchFolder outside;
  ASSERT_TRUE(BuildTree(outside.Path(), {"kept\\", "kept\\inner.txt", "kept.txt"}));
  std::string path;
  {
    ScratchFolder scratch;
    path = scratch.Path();
    EXPECT_NE(outside.Path(), path) << "two folders alive in one test share a path";
    ASSERT_TRUE(BuildTree(path, {"a\\", "a\\b\\", "a\\b\\c.txt", "a\\locked.txt!", "locked.txt!"}));
    ASSERT_TRUE(MakeFolder(scratch / "links"));
    ASSERT_TRUE(MakeUnixSymlink(outside / "kept", scratch / "links\\folder"));
    ASSERT_TRUE(MakeUnixSymlink(outside / "kept.txt", scratch / "links\\file"));
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ((Tree{"kept.txt", "kept\\", "kept\\inner.txt"}), ListTree(outside.Path()));
  EXPECT_EQ("kept\\inner.txt", ReadWholeFile(outside / "kept\\inner.txt"));
}

// What a crashed run left under the test's name is cleared, read-only files
// too, before the test gets the folder.
TEST(ScratchFolder, ALeftoverOfAnEarlierRunIsCleared) {
  const std::string leftover = std::string(FB2K_BINARY_DIR) +
                               "\\test-scratch\\ScratchFolder.ALeftoverOfAnEarlierRunIsCleared";
  ASSERT_TRUE(EnsureFolder(leftover + "\\old"));
  ASSERT_TRUE(MakeFile(leftover + "\\old\\stale.txt", "stale", true));
  ScratchFolder scratch;
  EXPECT_EQ(leftover, scratch.Path());
  EXPECT_TRUE(IsFolder(scratch.Path()));
  EXPECT_TRUE(ListFolder(scratch.Path()).empty());
}

TEST(EnsureFolder, MakesEveryFolderOnTheWayWholeCharacterByCharacter) {
  const std::string x = CharWithTrailBackslash();
  ASSERT_EQ(2u, x.size());
  ScratchFolder scratch;
  const struct {
    std::string path;  // relative to the scratch folder
    Tree left;
  } cases[] = {
      {"one", {"one\\"}},
      {"one\\two\\three", {"one\\", "one\\two\\", "one\\two\\three\\"}},
      {x + "\\" + x, {x + "\\", x + "\\" + x + "\\"}},
      {"a" + x + "b\\c", {"a" + x + "b\\", "a" + x + "b\\c\\"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(EnsureFolder(scratch / c.path));
    EXPECT_EQ(c.left, ListTree(scratch.Path()));
    RemoveTree(scratch / ListFolder(scratch.Path()).front());
  }
  ASSERT_TRUE(MakeFile(scratch / "file", "x"));
  EXPECT_FALSE(EnsureFolder(scratch / "file")) << "a file is no folder";
  EXPECT_FALSE(EnsureFolder(scratch / "file\\sub"));
}

TEST(ParentFolder, EndsAtTheLastRealBackslash) {
  const std::string x = CharWithTrailBackslash();
  ASSERT_EQ(2u, x.size());
  const struct {
    std::string path;
    std::string parent;
  } cases[] = {
      {"C:\\a\\b.exe", "C:\\a"},
      {"C:\\b.exe", "C:"},
      {"C:\\" + x + "\\b.exe", "C:\\" + x},
      {"C:\\a\\" + x + "b.exe", "C:\\a"},
      {x + "b.exe", ""},
      {"b.exe", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.parent, ParentFolder(c.path)) << c.path;
}

// The quick Win32 removal takes read-only files and does not descend into a
// link to a folder that holds something; Wine cannot remove such a link, so
// it may stay behind.
TEST(RemoveTree, TakesReadOnlyFilesAndDoesNotDescendIntoFolderLinks) {
  ScratchFolder scratch;
  ASSERT_TRUE(BuildTree(scratch.Path(), {"kept\\", "kept\\inner.txt", "gone\\", "gone\\sub\\",
                                         "gone\\sub\\locked.txt!", "gone\\plain.txt", "gone\\link->kept"}));
  RemoveTree(scratch / "gone");
  EXPECT_EQ((Tree{"inner.txt"}), ListTree(scratch / "kept"));
  const Tree left = ListTree(scratch.Path());
  EXPECT_TRUE(left == (Tree{"kept\\", "kept\\inner.txt"}) ||
              left == (Tree{"gone\\", "gone\\link->", "kept\\", "kept\\inner.txt"}))
      << "left: " << ::testing::PrintToString(left);
}

}  // namespace
