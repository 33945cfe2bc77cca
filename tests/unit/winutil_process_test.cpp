// Process lookup by image name and process image paths, against real
// processes: copies of fakeplayer.exe under the names the tests need.
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/process/process.h"
#include "host/process/process_list.h"
#include "host/text/text.h"
#include "support/helper_copies.h"
#include "winutil/image_path.h"
#include "winutil/process_lookup.h"

namespace {

std::string Show(const Text& t) { return t.IsAbsent() ? "<absent>" : "\"" + std::string(t.Str()) + "\""; }

// The process ids in the order of an independent walk of the process list.
std::vector<DWORD> ListedIds() {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32First(snapshot, &entry); ok; ok = Process32Next(snapshot, &entry)) {
    ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

std::string OwnPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

std::string OwnName() {
  std::string path = OwnPath();
  return path.substr(path.rfind('\\') + 1);
}

// The one name rule of every lookup of the player: as Windows compares file
// names, in UTF-16, whatever the user's locale.
TEST(SameImageName, ComparesAsFileNames) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"foobar2000.exe", "FOOBAR2000.EXE", true},
      {"foobar2000.exe", "foobar2000.exe", true},
      {"foobar2000.exe", "foobar2000.ex", false},
      {"foobar2000.exe", "foobar2000.exe ", false},
      // Letters outside ASCII have cases too: Greek and Cyrillic capital and
      // small letters, full-width Latin ones.
      {"Αλφα.exe", "αλφα.EXE", true},
      {"Плеер.exe", "плеер.exe", true},
      {"ＦＢ.exe", "ｆｂ.exe", true},
      // D5 41 and D5 61 are two characters whose second bytes are 'A' and 'a':
      // lowering bytes would make them one.
      {"\xD5\x41" "player.exe", "\xD5\x61" "player.exe", false},
      {"\xD5\x41" "player.exe", "\xD5\x41" "PLAYER.EXE", true},
      // 誠 is D5 5C: a second byte that is a backslash is still that character.
      {"誠.exe", "誠.EXE", true},
      {"播放器.exe", "播放機.exe", false},
      {"", "", true},
      {"a", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
    EXPECT_EQ(SameImageName(c.a, c.b), c.same);
    EXPECT_EQ(SameImageName(c.b, c.a), c.same);
  }
}

TEST(ProcessLookup, CaseModesAndTheLowerCasedVariable) {
  HelperCopies children;
  DWORD player = children.StartPlayer("FooBar2000.EXE", "--no-window");
  ASSERT_NE(player, 0u);
  struct Case {
    const char* query;
    bool caseSensitive;
    bool found;
    const char* variableAfter;  // what ProcessExists leaves in the caller's text
  } cases[] = {
      {"foobar2000.exe", false, true, "foobar2000.exe"},
      {"FOOBAR2000.EXE", false, true, "foobar2000.exe"},
      {"FooBar2000.EXE", false, true, "foobar2000.exe"},
      {"FooBar2000.EXE", true, true, "FooBar2000.EXE"},
      {"foobar2000.exe", true, false, "foobar2000.exe"},
      {"FOOBAR2000.EXE", true, false, "FOOBAR2000.EXE"},
      {"NotRunning.EXE", false, false, "notrunning.exe"},  // lowered, found or not
      {"NotRunning.EXE", true, false, "NotRunning.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + (c.caseSensitive ? " case-sensitive" : " any case"));
    Text variable(c.query);
    EXPECT_EQ(ProcessExists(variable, c.caseSensitive), c.found);
    EXPECT_STREQ(variable.Str(), c.variableAfter);

    Text argument(c.query);
    EXPECT_EQ(FindProcessId(argument, c.caseSensitive), c.found ? player : 0u);
    EXPECT_STREQ(argument.Str(), c.query) << "FindProcessId leaves its argument alone";
  }
  Text omittedMode("FOOBAR2000.EXE");
  EXPECT_TRUE(ProcessExists(omittedMode));
  EXPECT_EQ(FindProcessId("FOOBAR2000.EXE"), player);
}

TEST(ProcessLookup, OnlyWholeNamesMatch) {
  HelperCopies children;
  DWORD old = children.StartPlayer("foobar2000.exe.old", "--no-window");
  DWORD prefixed = children.StartPlayer("myfoobar2000.exe", "--no-window");
  ASSERT_NE(old, 0u);
  ASSERT_NE(prefixed, 0u);
  struct Case {
    const char* query;
    DWORD expected;
  } cases[] = {
      {"foobar2000.exe", 0},
      {"foobar2000", 0},
      {"oobar2000.exe", 0},
      {"foobar2000.exe.old", old},
      {"FOOBAR2000.EXE.OLD", old},
      {"myfoobar2000.exe", prefixed},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Text variable(c.query);
    EXPECT_EQ(ProcessExists(variable), c.expected != 0);
    EXPECT_EQ(FindProcessId(c.query), c.expected);
  }
  Text absent;
  EXPECT_FALSE(ProcessExists(absent));
  EXPECT_EQ(FindProcessId(absent), 0u);
}

TEST(ProcessLookup, DoubleByteNamesCompareAsTheyAre) {
  HelperCopies children;
  // D5 41 is a character whose second byte is 'A'; D5 61 is another one.
  DWORD trailA = children.StartPlayer("\xD5\x41" "Player.EXE", "--no-window");
  DWORD chinese = children.StartPlayer("播放器.exe", "--no-window");
  DWORD greek = children.StartPlayer("Αλφα.exe", "--no-window");
  ASSERT_NE(trailA, 0u);
  ASSERT_NE(chinese, 0u);
  ASSERT_NE(greek, 0u);
  struct Case {
    const char* query;
    bool caseSensitive;
    DWORD expected;
  } cases[] = {
      {"\xD5\x41" "player.exe", false, trailA},
      {"\xD5\x41" "Player.EXE", true, trailA},
      {"\xD5\x61" "player.exe", false, 0},
      {"\xD5\x61" "Player.EXE", false, 0},
      {"播放器.EXE", false, chinese},
      {"播放器.EXE", true, 0},
      {"αλφα.exe", false, greek},
      {"ΑΛΦΑ.EXE", false, greek},
      {"αλφα.exe", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + (c.caseSensitive ? " case-sensitive" : " any case"));
    Text variable(c.query);
    EXPECT_EQ(ProcessExists(variable, c.caseSensitive), c.expected != 0);
    EXPECT_EQ(FindProcessId(c.query, c.caseSensitive), c.expected);
  }
}

TEST(ProcessLookup, FirstInTheListWins) {
  HelperCopies children;
  DWORD one = children.StartPlayer("one\\foobar2000.exe", "--no-window");
  DWORD two = children.StartPlayer("two\\foobar2000.exe", "--no-window");
  ASSERT_NE(one, 0u);
  ASSERT_NE(two, 0u);
  DWORD first = 0;
  for (DWORD id : ListedIds()) {
    if (id == one || id == two) {
      first = id;
      break;
    }
  }
  ASSERT_NE(first, 0u);
  EXPECT_EQ(FindProcessId("foobar2000.exe"), first);
  EXPECT_EQ(FindProcessId("FOOBAR2000.EXE"), first);
  EXPECT_EQ(FindProcessId("foobar2000.exe", true), first);
}

TEST(ProcessLookup, TheCallingProcessIsACandidate) {
  Text own(OwnName().c_str());
  EXPECT_EQ(FindProcessId(own), GetCurrentProcessId());
  EXPECT_TRUE(ProcessExists(own));
}

// The filter decides which processes of the name count: the installer
// passes InThisSession, so that another user's player is never picked.
bool NoneCounts(DWORD) { return false; }
bool OnlyOthers(DWORD id) { return id != GetCurrentProcessId(); }

TEST(ProcessLookup, OnlyProcessesTheFilterAcceptsCount) {
  Text own(OwnName().c_str());
  struct Case {
    const char* name;
    ProcessFilter only;
    bool found;
  } cases[] = {
      {"no filter", nullptr, true},
      {"this session", InThisSession, true},
      {"none", NoneCounts, false},
      {"all but the caller", OnlyOthers, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindProcessId(own, false, c.only), c.found ? GetCurrentProcessId() : 0u);
    Text name(own);
    EXPECT_EQ(ProcessExists(name, false, c.only), c.found);
  }
}

TEST(ProcessImagePath, OfRealProcesses) {
  HelperCopies children;
  DWORD plain = children.StartPlayer("foobar2000.exe", "--no-window");
  // 誠 is D5 5C: its second byte is a backslash. An empty path (ended, no
  // such process) makes the startup gate refuse.
  DWORD deep = children.StartPlayer("测试\\誠\\foobar2000.exe", "--no-window");
  DWORD ended = children.StartPlayer("ended.exe", "--no-window");
  ASSERT_NE(plain, 0u);
  ASSERT_NE(deep, 0u);
  HANDLE endedProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ended);
  ASSERT_NE(endedProcess, nullptr);
  TerminateProcess(endedProcess, 0);
  WaitForSingleObject(endedProcess, 10000);
  CloseHandle(endedProcess);

  std::string folder = children.Folder();
  struct Case {
    DWORD processId;
    std::string expected;
  } cases[] = {
      {plain, folder + "\\foobar2000.exe"},
      {deep, folder + "\\测试\\誠\\foobar2000.exe"},
      {0, OwnPath()},
      {GetCurrentProcessId(), OwnPath()},
      {ended, ""},
      {0xFFFFFFF0, ""},  // no such process
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processId);
    Text path = GetProcessImagePath(c.processId);
    EXPECT_EQ(CompareText(path, c.expected.c_str()), 0) << Show(path) << " instead of " << c.expected;
    // Both ways of reading it, QueryFullProcessImageNameA (Vista and later)
    // and the module snapshot (XP), give that path byte for byte, or none.
    // Process id 0 is this process for the snapshot; the query cannot open it.
    Text byQuery;
    bool opened = ReadImagePathByQuery(c.processId, &byQuery);
    bool live = c.processId != 0 && !c.expected.empty();
    if (live || c.processId == 0) {
      EXPECT_EQ(opened, live) << "Wine has the query";
    }
    if (opened) {
      EXPECT_EQ(CompareText(byQuery, c.expected.c_str()), 0) << Show(byQuery);
    }
    Text bySnapshot = ReadImagePathBySnapshot(c.processId);
    EXPECT_EQ(CompareText(bySnapshot, c.expected.c_str()), 0) << Show(bySnapshot);
  }
  Text deepPath = GetProcessImagePath(deep);
  Text deepFolder = DropTrailingChars(deepPath, 15);
  EXPECT_EQ(CompareText(deepFolder, (folder + "\\测试\\誠").c_str()), 0) << Show(deepFolder);
}

TEST(ProcessImagePath, SystemProcessGivesTheSystemDirectory) {
  char reported[MAX_PATH] = {};
  GetSystemDirectoryA(reported, MAX_PATH);
  Text path = GetProcessImagePath(4);
  EXPECT_EQ(CompareText(path, (std::string(reported) + "\\").c_str()), 0) << Show(path);
}

}  // namespace
