// DeleteTreeEntirely, DeleteFileAt and WriteBytesToFile on real folders and
// files: each case builds a small tree in a scratch folder, calls the
// operation once and compares the result and everything left on disk.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/files/file_tree.h"
#include "host/files/files.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tree.h"
#include "support/unix.h"

namespace {

using Tree = std::vector<std::string>;

// The argument, relative to the scratch folder; leading spaces stay in front
// of the whole path.
std::string ArgumentPath(const ScratchFolder& scratch, const std::string& relative) {
  size_t spaces = relative.find_first_not_of(' ');
  if (spaces == std::string::npos) spaces = relative.size();
  return relative.substr(0, spaces) + (scratch / relative.substr(spaces));
}

// Runs `call` with the scratch folder as the current folder, where an empty
// path taken as a relative name would land, and with `path` held open
// without sharing when holdOpen is set, as another program may hold it.
bool CallInScratch(const ScratchFolder& scratch, const std::string& path, bool holdOpen,
                   const std::function<bool()>& call) {
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA(scratch.Path().c_str());
  HANDLE held = holdOpen ? CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                         : INVALID_HANDLE_VALUE;
  bool result = call();
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  SetCurrentDirectoryA(previous);
  return result;
}

struct DeleteCase {
  const char* name;
  Tree tree;           // see BuildTree
  const char* target;  // the folder given, relative to the scratch folder
  bool result;
  Tree left;           // see ListTree
};

void RunDeleteCase(const DeleteCase& c) {
  SCOPED_TRACE(c.name);
  ScratchFolder scratch;
  ASSERT_TRUE(BuildTree(scratch.Path(), c.tree));
  EXPECT_EQ(c.result, DeleteTreeEntirely(ArgumentPath(scratch, c.target).c_str()));
  EXPECT_EQ(c.left, ListTree(scratch.Path()));
  // The files that are left are as they were made.
  for (std::string entry : c.tree) {
    if (entry.back() == '\\' || entry.find("->") != std::string::npos) continue;
    if (entry.back() == '!') entry.pop_back();
    if (Exists(scratch / entry)) {
      EXPECT_EQ(entry, ReadWholeFile(scratch / entry));
    }
  }
}

TEST(DeleteTreeEntirely, RemovesTheFolderAndEverythingInIt) {
  const DeleteCase cases[] = {
      {"nested folders and files", {"root\\", "root\\a.txt", "root\\b\\", "root\\b\\c\\", "root\\b\\c\\d.txt",
                                    "root\\e\\"},
       "root", true, {}},
      {"an empty folder", {"root\\"}, "root", true, {}},
      {"names with a trail byte 0x5C",
       {"root\\", "root\\乗\\", "root\\乗\\表.txt", "root\\乗\\乗\\", "root\\乗.txt"}, "root", true, {}},
      {"only the folder named", {"root\\", "root\\a", "rootx\\", "rootx\\b", "sibling\\", "sibling\\c"},
       "root", true, {"rootx\\", "rootx\\b", "sibling\\", "sibling\\c"}},
      {"names beginning with a dot go too",
       {"root\\", "root\\.keep", "root\\a.txt", "root\\sub\\", "root\\sub\\.git\\", "root\\sub\\.git\\x",
        "root\\sub\\c\\", "root\\sub\\c\\d.txt"},
       "root", true, {}},
      {"read-only files go too",
       {"root\\", "root\\a.txt", "root\\x\\", "root\\x\\y\\", "root\\x\\y\\ro.txt!", "root\\x\\w.txt"},
       "root", true, {}},
      {"a missing folder", {"other\\"}, "root", false, {"other\\"}},
      {"leading spaces name another folder", {"root\\", "root\\a.txt"}, "   root", false,
       {"root\\", "root\\a.txt"}},
  };
  for (const DeleteCase& c : cases) RunDeleteCase(c);
}

// A link is removed as itself or left alone; what it points to is never
// touched. Under Wine the links are Unix symbolic links, which Windows calls
// cannot remove: they stay, and so does everything they point to.
TEST(DeleteTreeEntirely, NeverGoesThroughLinks) {
  const DeleteCase cases[] = {
      {"a link to a folder inside",
       {"outside\\", "outside\\inner.txt", "root\\", "root\\a.txt", "root\\lnk->outside"}, "root", false,
       {"outside\\", "outside\\inner.txt", "root\\", "root\\lnk->"}},
      {"a link to an empty folder inside", {"outside\\", "root\\", "root\\a.txt", "root\\lnk->outside"},
       "root", false, {"outside\\", "root\\", "root\\lnk->"}},
      {"a link deeper down",
       {"outside\\", "outside\\inner.txt", "root\\", "root\\sub\\", "root\\sub\\x.txt",
        "root\\sub\\lnk->outside"},
       "root", false, {"outside\\", "outside\\inner.txt", "root\\", "root\\sub\\", "root\\sub\\lnk->"}},
      {"a link to a file inside",
       {"outside\\", "outside\\inner.txt", "root\\", "root\\b.txt", "root\\flink->outside\\inner.txt"},
       "root", false, {"outside\\", "outside\\inner.txt", "root\\", "root\\flink"}},
      {"the folder given is a link", {"outside\\", "outside\\inner.txt", "lnk->outside"}, "lnk", false,
       {"lnk->", "outside\\", "outside\\inner.txt"}},
      {"the folder given is a link to an empty folder", {"outside\\", "lnk->outside"}, "lnk", false,
       {"lnk->", "outside\\"}},
  };
  for (const DeleteCase& c : cases) RunDeleteCase(c);
}

// A bare drive is never emptied. The drive is a letter mapped to a scratch
// folder, so a failure here costs nothing but that folder.
TEST(DeleteTreeEntirely, RefusesBareDrivesAndEmptyPaths) {
  ScratchFolder scratch;
  ASSERT_TRUE(BuildTree(scratch.Path(), {"drive\\", "drive\\a.txt", "drive\\sub\\", "drive\\sub\\b.txt"}));
  MappedDrive drive(scratch / "drive");
  ASSERT_NE(0, drive.Letter());
  std::string d(1, drive.Letter());
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  // "" or "X:" taken as a folder would mean the current one.
  ASSERT_TRUE(SetCurrentDirectoryA((d + ":\\sub").c_str()));
  const Tree all = {"drive\\", "drive\\a.txt", "drive\\sub\\", "drive\\sub\\b.txt"};
  const std::string refused[] = {"", "   ", d + ":", d + ":\\", "   " + d + ":", "   " + d + ":\\"};
  for (const std::string& path : refused) {
    EXPECT_FALSE(DeleteTreeEntirely(path.c_str())) << "[" << path << "]";
    EXPECT_EQ(all, ListTree(scratch.Path())) << "[" << path << "]";
  }
  EXPECT_FALSE(DeleteTreeEntirely(nullptr));
  EXPECT_EQ(all, ListTree(scratch.Path()));
  SetCurrentDirectoryA(previous);
  if (HasFailure()) return;  // the guard is broken: keep it away from C:

  // The same on the prefix's own C:, with a file of ours in its root.
  const std::string sentinel = "C:\\host-files-test-sentinel.txt";
  ASSERT_TRUE(MakeFile(sentinel, "keep"));
  for (const char* path : {"C:\\", "C:", "   C:", "   C:\\"}) {
    EXPECT_FALSE(DeleteTreeEntirely(path)) << "[" << path << "]";
    EXPECT_TRUE(Exists(sentinel)) << "[" << path << "]";
    EXPECT_TRUE(Exists("C:\\windows\\system32")) << "[" << path << "]";
  }
  DeleteFileA(sentinel.c_str());
}

struct DeleteFileCase {
  const char* name;
  Tree tree;
  const char* target;  // relative to the scratch folder; nullptr: a null path
  bool holdOpen;       // the target is open elsewhere, without sharing
  bool result;
  Tree left;
};

TEST(DeleteFileAt, DeletesOneFile) {
  const DeleteFileCase cases[] = {
      {"a file", {"a.txt", "b.txt"}, "a.txt", false, true, {"b.txt"}},
      {"a name with a trail byte 0x5C", {"乗.txt"}, "乗.txt", false, true, {}},
      {"a missing file", {"b.txt"}, "a.txt", false, false, {"b.txt"}},
      {"a read-only file", {"a.txt!"}, "a.txt", false, false, {"a.txt"}},
      {"a file open elsewhere", {"a.txt"}, "a.txt", true, false, {"a.txt"}},
      {"a folder", {"a\\"}, "a", false, false, {"a\\"}},
      {"an empty path", {"a.txt"}, "", false, false, {"a.txt"}},
      {"a null path", {"a.txt"}, nullptr, false, false, {"a.txt"}},
  };
  for (const DeleteFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    ASSERT_TRUE(BuildTree(scratch.Path(), c.tree));
    std::string path = c.target ? scratch / c.target : std::string();
    bool result = CallInScratch(scratch, path, c.holdOpen, [&] {
      return DeleteFileAt(!c.target ? nullptr : *c.target ? path.c_str() : "");
    });
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.left, ListTree(scratch.Path()));
  }
}

// A value written as an absent Bytes.
const char kAbsent[] = "<absent>";

struct WriteCase {
  const char* name;
  Tree tree;
  const char* target;  // relative to the scratch folder; "" stays empty
  std::vector<std::string> values;
  bool holdOpen;
  bool result;
  Tree left;
  std::string content;  // of the target, when it is a file afterwards
};

bool WriteValues(const std::string& path, const std::vector<std::string>& values) {
  Bytes absent;
  auto view = [&](size_t i) {
    return values[i] == kAbsent ? ByteView(absent) : ByteView(values[i].data(), values[i].size());
  };
  switch (values.size()) {
    case 1: return WriteBytesToFile(path.c_str(), {view(0)});
    case 2: return WriteBytesToFile(path.c_str(), {view(0), view(1)});
    case 3: return WriteBytesToFile(path.c_str(), {view(0), view(1), view(2)});
    case 5: return WriteBytesToFile(path.c_str(), {view(0), view(1), view(2), view(3), view(4)});
  }
  ADD_FAILURE() << "no call for " << values.size() << " values";
  return false;
}

TEST(WriteBytesToFile, WritesTheValuesInOrder) {
  const std::string binary("\0\x01\xff\r\n", 5);
  const WriteCase cases[] = {
      {"a new file", {}, "f.bin", {"abc"}, false, true, {"f.bin"}, "abc"},
      {"over a longer file", {"f.bin"}, "f.bin", {"xyz"}, false, true, {"f.bin"}, "xyz"},
      {"only empty values give an empty file", {"f.bin"}, "f.bin", {"", kAbsent, ""}, false, true, {"f.bin"},
       ""},
      {"several values in order", {}, "f.bin", {"ab", "", "cd", kAbsent, "e"}, false, true, {"f.bin"},
       "abcde"},
      {"bytes of every kind", {}, "f.bin", {binary, binary}, false, true, {"f.bin"}, binary + binary},
      {"a name with a trail byte 0x5C", {}, "乗.bin", {"abc"}, false, true, {"乗.bin"}, "abc"},
      {"an empty path", {}, "", {"abc"}, false, false, {}, ""},
      {"a folder that does not exist", {}, "missing\\f.bin", {"abc"}, false, false, {}, ""},
      {"a read-only file", {"f.bin!"}, "f.bin", {"abc"}, false, false, {"f.bin"}, "f.bin"},
      {"a file open elsewhere", {"f.bin"}, "f.bin", {"abc"}, true, false, {"f.bin"}, "f.bin"},
      {"a folder", {"f.bin\\"}, "f.bin", {"abc"}, false, false, {"f.bin\\"}, ""},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    ASSERT_TRUE(BuildTree(scratch.Path(), c.tree));
    std::string path = *c.target ? scratch / c.target : std::string();
    bool result = CallInScratch(scratch, path, c.holdOpen, [&] { return WriteValues(path, c.values); });
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.left, ListTree(scratch.Path()));
    DWORD attributes = *c.target ? GetFileAttributesA(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      EXPECT_EQ(c.content, ReadWholeFile(path));
    }
  }
}

}  // namespace
