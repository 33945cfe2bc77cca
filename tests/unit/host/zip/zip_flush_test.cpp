// Every file that the extraction writes reaches the disk before ExtractZip
// answers: its data is flushed after the last write and before the handle
// is closed, and a file that cannot be flushed fails the extraction there.
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/zip/zip_component.h"
#include "support/files.h"
#include "support/scratch.h"
#include "zip_fixture.h"

namespace {

// The file steps of the running system, each call written to a log; the
// flush of the file named `failFlushOf` fails.
struct StepLog {
  std::map<HANDLE, std::string> names;  // open handles
  std::vector<std::string> events;      // "<step> <file name>"
  std::string failFlushOf;
};
StepLog* g_log = nullptr;

std::string NameOf(HANDLE file) {
  std::string path = g_log->names[file];
  return path.substr(path.find_last_of('\\') + 1);
}

HANDLE LoggedCreate(const char* path, DWORD attributes) {
  HANDLE file = SystemZipFileSteps().create(path, attributes);
  if (file != INVALID_HANDLE_VALUE) g_log->names[file] = path;
  g_log->events.push_back(std::string("create ") + (file != INVALID_HANDLE_VALUE ? NameOf(file) : path));
  return file;
}
bool LoggedWrite(HANDLE file, const void* data, DWORD size) {
  g_log->events.push_back("write " + NameOf(file));
  return SystemZipFileSteps().write(file, data, size);
}
bool LoggedFlush(HANDLE file) {
  g_log->events.push_back("flush " + NameOf(file));
  if (NameOf(file) == g_log->failFlushOf) return false;
  return SystemZipFileSteps().flush(file);
}
void LoggedClose(HANDLE file) {
  g_log->events.push_back("close " + NameOf(file));
  g_log->names.erase(file);
  SystemZipFileSteps().close(file);
}
const ZipFileSteps kLoggedSteps = {LoggedCreate, LoggedWrite, LoggedFlush, LoggedClose};

// Three files; the middle one large enough to be written in several blocks.
std::vector<FixtureEntry> Entries() {
  std::string large;
  for (uint32_t seed = 7; large.size() < 100000;) {
    seed = seed * 1103515245 + 12345;
    large += static_cast<char>('a' + (seed >> 16) % 26);
  }
  return {FolderEntry("configuration/"), FileEntry("configuration/a.cfg", "first"),
          FileEntry("configuration/b.cfg", large), FileEntry("configuration/c.cfg", "third", 0)};
}

int32_t ExtractLogged(StepLog& log, const std::string& archive, const std::string& dest) {
  g_log = &log;
  ZIP压缩 zip;
  zip.SetFileSteps(kLoggedSteps);
  int32_t result = zip.ExtractZip(archive.c_str(), dest.c_str());
  g_log = nullptr;
  return result;
}

// The events of one file, in order, with the writes counted.
std::vector<std::string> EventsOf(const StepLog& log, const std::string& name) {
  std::vector<std::string> events;
  for (const std::string& e : log.events) {
    if (e.substr(e.find(' ') + 1) != name) continue;
    std::string step = e.substr(0, e.find(' '));
    if (step == "write" && !events.empty() && events.back().rfind("write", 0) == 0) {
      events.back() = "writes";
    } else {
      events.push_back(step);
    }
  }
  return events;
}

TEST(ExtractZipFlush, EveryFileIsFlushedAfterItsLastWriteAndBeforeItIsClosed) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(Entries())));
  StepLog log;
  EXPECT_EQ(1, ExtractLogged(log, scratch / "a.zip", scratch / "out"));
  const std::vector<std::string> once = {"create", "write", "flush", "close"};
  const std::vector<std::string> blocks = {"create", "writes", "flush", "close"};
  EXPECT_EQ(EventsOf(log, "a.cfg"), once);
  EXPECT_EQ(EventsOf(log, "b.cfg"), blocks);
  EXPECT_EQ(EventsOf(log, "c.cfg"), once);
  EXPECT_GT(std::count(log.events.begin(), log.events.end(), "write b.cfg"), 1) << "one block only";
  EXPECT_TRUE(log.names.empty()) << "a handle was left open";
}

TEST(ExtractZipFlush, AFileThatCannotBeFlushedFailsTheExtractionThere) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(Entries())));
  StepLog log;
  log.failFlushOf = "b.cfg";
  EXPECT_EQ(0, ExtractLogged(log, scratch / "a.zip", scratch / "out"));
  EXPECT_EQ(EventsOf(log, "b.cfg"), (std::vector<std::string>{"create", "writes", "flush", "close"}));
  EXPECT_TRUE(EventsOf(log, "c.cfg").empty()) << "the walk went on after the failed flush";
  EXPECT_TRUE(log.names.empty()) << "a handle was left open";
}

// Each folder that the extraction makes is held as itself from when it is
// made until the extraction ends: at every file made, no folder below the
// destination can be renamed (one made on the way to a deeper folder, an
// empty folder entry, and beyond the first few dozen alike); afterwards each
// can.
std::string g_destination;
std::vector<std::string> g_seenFolders;
std::vector<std::string> g_renamedWhileHeld;

void FoldersBelow(const std::string& folder, std::vector<std::string>* found) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = entry.cFileName;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..") continue;
    found->push_back(folder + "\\" + name);
    FoldersBelow(folder + "\\" + name, found);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

HANDLE CreateTryingRenames(const char* path, DWORD attributes) {
  std::vector<std::string> folders;
  FoldersBelow(g_destination, &folders);
  for (const std::string& folder : folders) {
    if (std::find(g_seenFolders.begin(), g_seenFolders.end(), folder) == g_seenFolders.end()) {
      g_seenFolders.push_back(folder);
    }
    if (MoveFileA(folder.c_str(), (folder + "-moved").c_str())) {
      g_renamedWhileHeld.push_back(folder);
      MoveFileA((folder + "-moved").c_str(), folder.c_str());
    }
  }
  return SystemZipFileSteps().create(path, attributes);
}

TEST(ExtractZip, EachFolderItMakesIsHeldUntilTheEnd) {
  ScratchFolder scratch;
  std::vector<FixtureEntry> entries = {FolderEntry("configuration/"),
                                       FileEntry("configuration/a.cfg", "a"),
                                       FileEntry("configuration/sub/deeper/b.cfg", "b"),
                                       FolderEntry("configuration/empty/")};
  for (int i = 0; i < 40; ++i) {
    entries.push_back(FileEntry("configuration/many/f" + std::to_string(i) + "/x.cfg", "x"));
  }
  entries.push_back(FileEntry("configuration/sub/c.cfg", "c"));
  entries.push_back(FileEntry("configuration/d.cfg", "d"));
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(entries)));
  g_destination = scratch / "out";
  g_seenFolders.clear();
  g_renamedWhileHeld.clear();
  const ZipFileSteps steps = {CreateTryingRenames, SystemZipFileSteps().write,
                              SystemZipFileSteps().flush, SystemZipFileSteps().close};
  ZIP压缩 zip;
  zip.SetFileSteps(steps);
  EXPECT_EQ(1, zip.ExtractZip((scratch / "a.zip").c_str(), g_destination.c_str()));
  // configuration, sub, deeper, empty, many and its 40 (the last create sees
  // them all).
  EXPECT_EQ(g_seenFolders.size(), 45u);
  EXPECT_EQ(g_renamedWhileHeld, std::vector<std::string>{}) << "renamed during the extraction";
  for (const std::string& folder : g_seenFolders) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(MoveFileA(folder.c_str(), (folder + "-moved").c_str())) << "still held";
    MoveFileA((folder + "-moved").c_str(), folder.c_str());
  }
}

// The system's flush step must really ask for the flush: Windows refuses to
// flush a handle without write access, and so must the step.
TEST(ZipFileSteps, TheSystemFlushFailsWhereWindowsCannotFlush) {
  ScratchFolder scratch;
  const std::string path = scratch / "a.cfg";
  const ZipFileSteps& steps = SystemZipFileSteps();
  HANDLE created = steps.create(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(steps.write(created, "first", 5));
  EXPECT_TRUE(steps.flush(created)) << "the handle of the create step";
  steps.close(created);
  struct Case {
    const char* what;
    DWORD access;
    bool flushed;
  } cases[] = {
      {"opened for writing", GENERIC_WRITE, true},
      {"opened for reading only", GENERIC_READ, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE file = CreateFileA(path.c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(c.flushed, steps.flush(file));
    steps.close(file);
  }
  EXPECT_FALSE(steps.flush(INVALID_HANDLE_VALUE)) << "no handle";
  EXPECT_EQ("first", ReadWholeFile(path));
}

}  // namespace
