// The one tree walk over entries whose names code page 936 lacks: Windows
// lists them by their short (8.3) names, which the walk acts through, and
// they are copied, kept and removed as their ASCII twins are, each made by
// its long name.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/files/entry_identity.h"
#include "host/files/file_tree.h"
#include "host/files/path_levels.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tree.h"

namespace {

using WideTree = std::vector<std::wstring>;

// A Latin letter, Hangul, a character outside the Basic Multilingual Plane,
// and the ASCII twin that the walk has always handled.
const wchar_t* const kNames[] = {L"S\u00F8ren", L"\uC74C\uC545", L"\U0001F3B5", L"Soren"};

// For each name: a read-only file, a dot file, a dot folder with a file, a
// folder that holds a read-only file and a plain one, and a plain file;
// then what the kept copy holds of them.
WideTree OldConfiguration() {
  WideTree tree;
  for (const std::wstring n : kNames) {
    tree.insert(tree.end(), {n + L".cfg!", L"." + n + L".cfg", L"." + n + L"\\", L"." + n + L"\\in.txt",
                             n + L"\\", n + L"\\ro.txt!", n + L"\\plain.txt", L"plain-" + n + L".txt"});
  }
  return tree;
}

WideTree Kept() {
  WideTree tree;
  for (const std::wstring n : kNames) {
    tree.insert(tree.end(), {n + L".cfg", L"." + n + L".cfg", L"." + n + L"\\", L"." + n + L"\\in.txt",
                             n + L"\\", n + L"\\ro.txt"});
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

TEST(LongNamesInTheWalk, AreKeptAndRemovedAsTheirAsciiTwins) {
  ScratchFolder scratch;
  const std::string from = scratch / "configuration";
  const std::string to = scratch / "new";
  ASSERT_TRUE(MakeFolder(from));
  ASSERT_TRUE(BuildWideTree(from, OldConfiguration()));

  // What deleting the folder would leave is put back, by the long names,
  // with the content of each file.
  EXPECT_TRUE(CopyKeptEntries(from.c_str(), to.c_str()));
  const WideTree kept = Kept();
  EXPECT_EQ(ListWideTree(to), kept);
  for (const std::wstring& entry : kept) {
    if (entry.back() == L'\\') continue;
    EXPECT_EQ(ReadWideTreeFile(to, entry), WideTreeContent(entry)) << WideTreeContent(entry);
  }
  // Nothing beside them by a short name.
  EXPECT_EQ(ListFolder(scratch.Path()), (std::vector<std::string>{"configuration", "new"}));
  // Every folder is walked; the old folder goes whole, read-only files,
  // dot entries and the folders that hold them included.
  EXPECT_TRUE(HoldEachFolderOfTree(from.c_str()));
  EXPECT_TRUE(DeleteTreeEntirely(from.c_str()));
  EXPECT_FALSE(Exists(from));
  EXPECT_TRUE(DeleteTreeEntirely(to.c_str()));
  EXPECT_FALSE(Exists(to));
}

// Which paths say exactly which folder they are: no level that Windows
// would read as another (".", "..", a dot or space at a level's end, "/"),
// and nothing that its full path would change.
TEST(IsPlainFullPath, OnlyAPathThatIsItsOwnFullPath) {
  const struct {
    const char* path;
    bool plain;
  } kCases[] = {
      {"C:\\p\\configuration.before-A-20261214-1805", true},
      {"C:\\", true},
      {"\\\\server\\share\\p\\configuration.before-A-20261214-1805", true},
      // 運 (its second byte is a backslash's) and 版 in a level.
      {"C:\\\xDF\\\xB0\xE6\\configuration.before-A-20261214-1805", true},
      {"C:\\p\\configuration.before-A-20261214-1805\\..\\..\\X\\y-20240101-1200", false},
      {"C:\\p\\.\\configuration.before-A-20261214-1805", false},
      {"C:\\p\\..", false},
      {"C:\\p/configuration.before-A-20261214-1805", false},
      {"C:\\p.\\configuration.before-A-20261214-1805", false},
      {"C:\\p \\configuration.before-A-20261214-1805", false},
      {"C:\\p\\configuration.before-A-20261214-1805.", false},
      {"C:\\p\\\\configuration.before-A-20261214-1805", false},
      {"C:\\p\\", false},
      {"C:p\\configuration.before-A-20261214-1805", false},
      {"\\p\\configuration.before-A-20261214-1805", false},
      {"p\\configuration.before-A-20261214-1805", false},
      {"\\\\?\\C:\\p\\configuration.before-A-20261214-1805", false},
      {"\\\\.\\C:\\p\\configuration.before-A-20261214-1805", false},
      {"C:\\p\\*", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsPlainFullPath(c.path), c.plain);
  }
}

// One folder, however it is written: by its short name, in another case of
// letters of any script; another folder is another.
TEST(SamePath, IsOneFolderHoweverItIsWritten) {
  ScratchFolder scratch;
  // ПРИМЕР and its lower case in code page 936.
  const std::string upper = scratch / "\xA7\xB1\xA7\xB2\xA7\xAA\xA7\xAE\xA7\xA6\xA7\xB2";
  const std::string lower = scratch / "\xA7\xE1\xA7\xE2\xA7\xDA\xA7\xDE\xA7\xD6\xA7\xE2";
  const std::string longName = scratch / "A long folder name";
  ASSERT_TRUE(MakeFolder(upper));
  ASSERT_TRUE(MakeFolder(longName));
  char shortName[MAX_PATH];
  ASSERT_GT(GetShortPathNameA(longName.c_str(), shortName, MAX_PATH), 0u);
  ASSERT_NE(std::string(shortName), longName);
  const struct {
    std::string a, b;
    bool same;
  } kCases[] = {
      {upper, lower, true},
      {longName, shortName, true},
      {longName, scratch / "A LONG FOLDER NAME", true},
      {longName, upper, false},
      {longName, scratch / "A long folder name 2", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(SamePath(c.a.c_str(), c.b.c_str()), c.same);
  }
}

// A folder is the one held by its identity on the volume: the same folder
// through another path is, another folder of the same name after a rename
// is not.
TEST(IsHeldFolder, ByIdentityNotByText) {
  ScratchFolder scratch;
  const std::string folder = scratch / "held";
  ASSERT_TRUE(MakeFolder(folder));
  ASSERT_TRUE(MakeFolder(scratch / "other"));
  HANDLE held = CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(IsHeldFolder(folder.c_str(), held));
  EXPECT_TRUE(IsHeldFolder((scratch / "HELD").c_str(), held));
  EXPECT_FALSE(IsHeldFolder((scratch / "other").c_str(), held));
  EXPECT_FALSE(IsHeldFolder((scratch / "missing").c_str(), held));
  ASSERT_TRUE(MoveFileA(folder.c_str(), (scratch / "moved").c_str()));
  ASSERT_TRUE(MakeFolder(folder));
  EXPECT_FALSE(IsHeldFolder(folder.c_str(), held)) << "a new folder under the held one's name";
  EXPECT_TRUE(IsHeldFolder((scratch / "moved").c_str(), held));
  CloseHandle(held);
}

}  // namespace
