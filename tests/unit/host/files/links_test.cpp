// Which folder entries count as links: the classifier as a table of
// attributes and reparse tags as Windows reports them, and the attributes and
// tags that Wine reports for its Unix links.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/files/file_tree.h"
#include "host/files/held_folders.h"
#include "host/files/links.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tree.h"

namespace {

// Reparse tags as winnt.h defines them (some are missing from older headers).
constexpr DWORD kTagMountPoint = 0xA0000003;  // junctions and volume mount points
constexpr DWORD kTagSymlink = 0xA000000C;
constexpr DWORD kTagLxSymlink = 0xA000001D;   // a symbolic link made by WSL
constexpr DWORD kTagDedup = 0x80000013;       // a deduplicated file
constexpr DWORD kTagCloud = 0x9000001A;       // a cloud files placeholder
constexpr DWORD kTagCloudFolder = 0x9000101A;
constexpr DWORD kTagHsm = 0xC0000004;         // a file moved to other storage
constexpr DWORD kTagWim = 0x80000008;         // a file of a mounted WIM image
constexpr DWORD kTagAppExecLink = 0x8000001B; // an app execution alias
constexpr DWORD kTagAfUnix = 0x80000023;      // a Unix domain socket

constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;

TEST(IsLinkEntry, OnlyNameSurrogatesAndUnknownTagsAreLinks) {
  const struct {
    const char* what;
    DWORD attributes;
    DWORD tag;
    bool link;
  } kCases[] = {
      {"a file", kFile, 0, false},
      {"a folder", kFolder, 0, false},
      {"nothing there", INVALID_FILE_ATTRIBUTES, kTagSymlink, false},
      {"a tag without the reparse attribute", kFolder, kTagMountPoint, false},
      {"a junction", kFolder | kReparse, kTagMountPoint, true},
      {"a read-only junction", kFolder | kReparse | FILE_ATTRIBUTE_READONLY, kTagMountPoint, true},
      {"a symbolic link to a folder", kFolder | kReparse, kTagSymlink, true},
      {"a symbolic link to a file", kFile | kReparse, kTagSymlink, true},
      {"a WSL symbolic link", kFile | kReparse, kTagLxSymlink, true},
      {"a reparse point whose tag was not reported", kFolder | kReparse, 0, true},
      {"a deduplicated file", kFile | kReparse, kTagDedup, false},
      {"a cloud placeholder file", kFile | kReparse | FILE_ATTRIBUTE_OFFLINE, kTagCloud, false},
      {"a cloud placeholder folder", kFolder | kReparse, kTagCloudFolder, false},
      {"a file moved to other storage", kFile | kReparse, kTagHsm, false},
      {"a file of a WIM image", kFile | kReparse, kTagWim, false},
      {"an app execution alias", kFile | kReparse, kTagAppExecLink, false},
      {"a Unix domain socket", kFile | kReparse, kTagAfUnix, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.link, IsLinkEntry(c.attributes, c.tag)) << c.what;
    EXPECT_EQ(c.link, IsLinkEntry(EntryAttributes{c.attributes, c.tag})) << c.what;
  }
}

TEST(IsLinkEntry, ListingsGiveTheTagOnlyWithTheReparseAttribute) {
  WIN32_FIND_DATAA found = {};
  found.dwFileAttributes = kFile;
  found.dwReserved0 = kTagSymlink;  // undefined without the attribute
  EXPECT_FALSE(IsLinkEntry(ListedAttributes(found)));
  EXPECT_EQ(ListedAttributes(found).reparseTag, 0u);
  found.dwFileAttributes = kFile | kReparse;
  found.dwReserved0 = kTagDedup;
  EXPECT_FALSE(IsLinkEntry(ListedAttributes(found)));
  found.dwReserved0 = kTagSymlink;
  EXPECT_TRUE(IsLinkEntry(ListedAttributes(found)));
}

// Wine reports a Unix link to a folder as a reparse point without a tag, and
// a link to a file as a plain file.
TEST(ReadEntryAttributes, OfRealEntries) {
  ScratchFolder scratch;
  ASSERT_TRUE(BuildTree(scratch.Path(), {"outside\\", "outside\\f.txt", "root\\", "root\\a.txt",
                                         "root\\lnk->outside", "root\\flink->outside\\f.txt"}));
  const struct {
    std::string path;
    DWORD attributes;  // masked with directory and reparse point
    bool link;
  } kCases[] = {
      {scratch / "root", kFolder, false},
      {scratch / "root\\", kFolder, false},
      {scratch / "root\\a.txt", 0, false},
      {scratch / "root\\lnk", kFolder | kReparse, true},
      {scratch / "root\\lnk\\", kFolder | kReparse, true},
      {scratch / "root\\flink", 0, false},
      {scratch / "root\\*", INVALID_FILE_ATTRIBUTES, false},
      {scratch / "missing", INVALID_FILE_ATTRIBUTES, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EntryAttributes entry = ReadEntryAttributes(c.path.c_str());
    DWORD masked = entry.attributes == INVALID_FILE_ATTRIBUTES ? entry.attributes
                                                               : entry.attributes & (kFolder | kReparse);
    EXPECT_EQ(masked, c.attributes);
    EXPECT_EQ(IsLinkEntry(entry), c.link);
  }
}

// A folder is held only as itself: a link to a folder (a Unix link, which
// Wine opens as its target), a file, or nothing there is refused. While it is
// held, it cannot be renamed; afterwards it can.
TEST(HoldFolderItself, OnlyARealFolderIsHeld) {
  ScratchFolder scratch;
  ASSERT_TRUE(BuildTree(scratch.Path(), {"outside\\", "outside\\f.txt", "root\\", "root\\real\\",
                                         "root\\a.txt", "root\\lnk->outside"}));
  const struct {
    std::string path;
    bool held;
  } kCases[] = {
      {scratch / "root\\real", true},
      {scratch / "root\\real\\", true},
      {scratch / "root\\lnk", false},
      {scratch / "root\\lnk\\", false},
      {scratch / "root\\a.txt", false},
      {scratch / "root\\missing", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    HANDLE held = HoldFolderItself(c.path.c_str());
    EXPECT_EQ(held != INVALID_HANDLE_VALUE, c.held);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  }
  const std::string real = scratch / "root\\real";
  const std::string moved = scratch / "root\\moved";
  HANDLE held = HoldFolderItself(real.c_str());
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(MoveFileA(real.c_str(), moved.c_str())) << "a held folder was renamed";
  CloseHandle(held);
  EXPECT_TRUE(MoveFileA(real.c_str(), moved.c_str()));
}

// Every folder that the one tree walk holds (listing, copying from or into,
// emptying) is put to the judge first; a folder it refuses is not held, and
// nothing inside it is copied, written or removed.
std::vector<std::string> g_judged;

bool RefuseFoldersNamedRefused(HANDLE, TextRef path) {
  std::string folder = path.p;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  g_judged.push_back(folder.substr(folder.rfind('\\') + 1));
  return g_judged.back() != "refused";
}

TEST(FolderJudge, EveryFolderTheWalkHoldsIsJudgedAndARefusedOneIsNotTouched) {
  ScratchFolder scratch;
  struct Judged {
    Judged() { SetFolderJudge(RefuseFoldersNamedRefused); }
    ~Judged() { SetFolderJudge(nullptr); }
  } judged;
  struct Case {
    const char* what;
    std::function<bool(const std::string& root)> step;
    bool done;
    std::vector<std::string> left;  // what the tree holds afterwards
  } cases[] = {
      {"walked", [](const std::string& root) { return HoldEachFolderOfTree(root.c_str()); }, false,
       {".kept\\", ".kept\\k.txt", "a\\", "a\\b\\", "a\\b\\ro.txt", "refused\\",
        "refused\\inside.txt"}},
      {"emptied", [](const std::string& root) { return DeleteTreeEntirely(root.c_str()); }, false,
       {"refused\\", "refused\\inside.txt"}},
      {"copied from", [&](const std::string& root) {
         return CopyKeptEntries(root.c_str(), (scratch / "copy").c_str());
       }, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = scratch / "tree";
    ASSERT_TRUE(MakeFolder(root));
    ASSERT_TRUE(BuildTree(root, {".kept\\", ".kept\\k.txt", "a\\", "a\\b\\", "a\\b\\ro.txt!",
                                 "refused\\", "refused\\inside.txt"}));
    g_judged.clear();
    EXPECT_EQ(c.step(root), c.done);
    std::sort(g_judged.begin(), g_judged.end());
    g_judged.erase(std::unique(g_judged.begin(), g_judged.end()), g_judged.end());
    EXPECT_NE(std::find(g_judged.begin(), g_judged.end(), "refused"), g_judged.end());
    EXPECT_NE(std::find(g_judged.begin(), g_judged.end(), "tree"), g_judged.end()) << "not judged";
    if (!c.left.empty()) {
      EXPECT_EQ(ListTree(root), c.left);
    }
    // Nothing of the refused folder reached the copy.
    EXPECT_FALSE(Exists(scratch / "copy\\refused"));
    SetFolderJudge(nullptr);
    DeleteTreeEntirely(root.c_str());
    DeleteTreeEntirely((scratch / "copy").c_str());
    SetFolderJudge(RefuseFoldersNamedRefused);
  }
  // Copied into: a folder the copy would write into is judged too.
  ASSERT_TRUE(MakeFolder(scratch / "from"));
  ASSERT_TRUE(BuildTree(scratch / "from", {".kept\\", ".kept\\k.txt"}));
  ASSERT_TRUE(MakeFolder(scratch / "refused"));
  g_judged.clear();
  EXPECT_FALSE(CopyKeptEntries((scratch / "from").c_str(), (scratch / "refused").c_str()));
  EXPECT_EQ(ListTree(scratch / "refused"), std::vector<std::string>{});
}

}  // namespace
