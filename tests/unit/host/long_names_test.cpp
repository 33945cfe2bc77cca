// The one tree walk over entries whose names code page 936 lacks: Windows
// lists them by their short (8.3) names, which the walk acts through, and
// they are copied, kept and removed as their ASCII twins are, each made by
// its long name.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/file_tree.h"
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

}  // namespace
