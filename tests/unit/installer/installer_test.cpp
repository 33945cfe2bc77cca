// The installer's decisions that need no window: which folder a running
// portable player makes the target, whether the player is gone, and how the
// old configuration comes back when a new file is held open.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "host/files/held_folders.h"
#include "host/text/wide_text.h"
#include "installer/elevation/elevated_folder.h"
#include "installer/elevation/elevation_handoff.h"
#include "installer/elevation/write_probe.h"
#include "installer/install/configuration_backup.h"
#include "installer/player/player_folder.h"
#include "installer/player/player_shutdown.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/scratch.h"
#include "support/unix.h"
#include "support/wait.h"
#include "test_paths.h"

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


// The player's own rule: the marker file in its folder sends it to the
// per-user folder; without it, a player keeps its profile in its own folder.
TEST(ProfileFolderOf, TheMarkerFileInThePlayersFolderDecides) {
  ScratchFolder scratch;
  const std::string appData = scratch / "AppData\\";
  const std::string perUser = appData + "foobar2000";
  struct Case {
    const char* name;
    const char* markerFile;    // made in the player's folder, if any
    const char* markerFolder;  // a folder of the marker's name, if any
    bool withAppData;
    bool expectPerUser;
    bool expectNone;
  } cases[] = {
      {"marker", kUserProfilesMarker, nullptr, true, true, false},
      {"no marker", nullptr, nullptr, true, false, false},
      {"another file", "user_profiles_enabled.txt", nullptr, true, false, false},
      {"a folder of the marker's name", nullptr, kUserProfilesMarker, true, false, false},
      {"marker, per-user folder unknown", kUserProfilesMarker, nullptr, false, false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string player = scratch / ("player" + std::to_string(++n));
    ASSERT_TRUE(MakeFolder(player));
    if (c.markerFile) {
      ASSERT_TRUE(MakeFile(player + "\\" + c.markerFile, ""));
    }
    if (c.markerFolder) {
      ASSERT_TRUE(MakeFolder(player + "\\" + c.markerFolder));
    }
    Text profile = ProfileFolderOf(player.c_str(), c.withAppData ? appData.c_str() : "");
    const std::string expected = c.expectNone ? "" : c.expectPerUser ? perUser : player;
    EXPECT_EQ(std::string(profile.Str()), expected);
    // Deciding makes nothing.
    EXPECT_FALSE(Exists(perUser));
  }
  EXPECT_STREQ(ProfileFolderOf("", appData.c_str()).Str(), "");
}

// Ending the player, with each step's outcome chosen by the case: the
// outcomes that Windows gives for an elevated player, a player that takes
// its time, or a second player cannot all be brought about under Wine.
namespace fake_player {

struct Outcome {
  DWORD found;        // the picked process id; 0: none
  bool opens;
  bool terminates;
  bool exitsInTime;   // what waiting for the process answers
  bool stillListed;   // a process of the name is listed afterwards
};
Outcome outcome;
int waits;
uint32_t lastWaitMs;
int opened, closed;

DWORD Find(const char*) { return outcome.found; }
HANDLE Open(DWORD id) {
  if (!outcome.opens || id != outcome.found) return nullptr;
  ++opened;
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234));
}
bool Terminate(HANDLE) { return outcome.terminates; }
bool WaitGone(HANDLE, uint32_t waitMs) {
  ++waits;
  lastWaitMs = waitMs;
  return outcome.exitsInTime;
}
void Close(HANDLE) { ++closed; }
bool AnyRunning(const char* name) { return outcome.stillListed && !strcmp(name, "foobar2000.exe"); }
// The player shows no window here, so asking it to close comes to nothing;
// the close requests have a table of their own below.
int ListRunning(const char*, DWORD* ids, int capacity) {
  if (!outcome.found || capacity < 1) return 0;
  ids[0] = outcome.found;
  return 1;
}
bool AskToClose(DWORD) { return false; }
bool WaitClosed(const HANDLE*, int, uint32_t) {
  ADD_FAILURE() << "waited for a player that was not asked to close";
  return false;
}

const ProcessEndSteps kSteps = {Find,       Open,       Terminate, WaitGone,  Close,
                                AnyRunning, ListRunning, AskToClose, WaitClosed};

}  // namespace fake_player

TEST(EndPlayer, GoesOnOnlyWhenNoPlayerRunsAnyMore) {
  constexpr uint32_t kNoWait = 0xFFFFFFFF;
  struct Case {
    const char* what;
    fake_player::Outcome outcome;
    bool gone;
    uint32_t waitMs;  // how long the process was waited for; kNoWait: not at all
  } cases[] = {
      {"no player runs (the user closed it)", {0, false, false, false, false}, true, kNoWait},
      {"ended and gone within the wait", {42, true, true, true, false}, true, kPlayerExitWaitMs},
      {"ended but not gone within the wait", {42, true, true, false, false}, false,
       kPlayerExitWaitMs},
      {"ending refused, the process still there", {42, true, false, false, true}, false, 0},
      {"ending refused while it was already exiting", {42, true, false, true, false}, true, 0},
      {"cannot be opened (elevated) and still listed", {42, false, false, false, true}, false,
       kNoWait},
      {"cannot be opened because it has gone", {42, false, false, false, false}, true, kNoWait},
      {"another player still runs", {42, true, true, true, true}, false, kPlayerExitWaitMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_player::outcome = c.outcome;
    fake_player::waits = fake_player::opened = fake_player::closed = 0;
    fake_player::lastWaitMs = kNoWait;
    EXPECT_EQ(EndPlayer(fake_player::kSteps), c.gone);
    EXPECT_EQ(fake_player::lastWaitMs, c.waitMs);
    EXPECT_LE(fake_player::waits, 1);
    EXPECT_EQ(fake_player::closed, fake_player::opened) << "a process handle was left open";
  }
}

// Asking the players to close before one is ended, traced step by step over
// a set of stand-in players: which are asked, how long the installer waits
// for them (the bound the wait step receives), and what is ended afterwards.
namespace closing_players {

struct Player {
  DWORD id;
  bool opens;        // false: elevated, out of reach
  bool hasWindow;    // a close request can reach it
  bool closes;       // it closes when asked, within the wait
  bool terminates;   // TerminateProcess succeeds
  bool running;
};
std::vector<Player> players;
std::string trace;

void Step(const std::string& step) { trace += (trace.empty() ? "" : " ") + step; }
Player* ById(DWORD id) {
  for (Player& p : players) {
    if (p.id == id) return &p;
  }
  return nullptr;
}
HANDLE HandleOf(DWORD id) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id)); }
Player& Of(HANDLE process) { return *ById(static_cast<DWORD>(reinterpret_cast<uintptr_t>(process))); }

// The first one still running, as the process list gives them.
DWORD Find(const char*) {
  Step("find");
  for (const Player& p : players) {
    if (p.running) return p.id;
  }
  return 0;
}
HANDLE Open(DWORD id) {
  Player* p = ById(id);
  bool opens = p && p->running && p->opens;
  Step("open:" + std::to_string(id) + (opens ? "" : "-denied"));
  return opens ? HandleOf(id) : nullptr;
}
bool Terminate(HANDLE process) {
  Player& p = Of(process);
  Step("terminate:" + std::to_string(p.id));
  if (p.terminates) p.running = false;
  return p.terminates;
}
bool WaitGone(HANDLE process, uint32_t waitMs) {
  Step("waitGone:" + std::to_string(Of(process).id) + "/" + std::to_string(waitMs));
  return !Of(process).running;
}
void Close(HANDLE process) { Step("close:" + std::to_string(Of(process).id)); }
bool AnyRunning(const char*) {
  Step("anyRunning");
  for (const Player& p : players) {
    if (p.running) return true;
  }
  return false;
}
int ListRunning(const char* name, DWORD* ids, int capacity) {
  Step(std::string("list:") + name);
  int count = 0;
  for (const Player& p : players) {
    if (p.running && count < capacity) ids[count++] = p.id;
  }
  return count;
}
bool AskToClose(DWORD id) {
  Player* p = ById(id);
  Step("ask:" + std::to_string(id) + (p->hasWindow ? "" : "-nowindow"));
  return p->hasWindow;
}
// The players asked that close do so while it waits.
bool WaitClosed(const HANDLE* processes, int count, uint32_t waitMs) {
  std::string ids;
  bool all = true;
  for (int i = 0; i < count; ++i) {
    Player& p = Of(processes[i]);
    ids += (i ? "," : "") + std::to_string(p.id);
    if (p.closes) p.running = false;
    all = all && !p.running;
  }
  Step("waitClosed:" + ids + "/" + std::to_string(waitMs));
  return all;
}

const ProcessEndSteps kSteps = {Find,       Open,        Terminate,  WaitGone,  Close,
                                AnyRunning, ListRunning, AskToClose, WaitClosed};

}  // namespace closing_players

TEST(EndPlayer, AsksEveryPlayerToCloseAndWaitsBeforeEndingOne) {
  using closing_players::Player;
  const std::string wait = "/" + std::to_string(kPlayerCloseWaitMs);
  const std::string exitWait = "/" + std::to_string(kPlayerExitWaitMs);
  //                 id  opens  window closes terminates running
  const Player closes = {42, true, true, true, true, true};
  const Player stays = {42, true, true, false, true, true};
  struct Case {
    const char* what;
    std::vector<Player> players;
    bool gone;
    std::string steps;
  } cases[] = {
      {"no player runs", {}, true, "list:foobar2000.exe find anyRunning"},
      {"it closes when asked: never ended",
       {closes},
       true,
       "list:foobar2000.exe open:42 ask:42 waitClosed:42" + wait + " close:42 find anyRunning"},
      {"it stays: ended after the wait",
       {stays},
       true,
       "list:foobar2000.exe open:42 ask:42 waitClosed:42" + wait +
           " close:42 find open:42 terminate:42 waitGone:42" + exitWait + " close:42 anyRunning"},
      {"it shows no window: ended without a wait",
       {{42, true, false, false, true, true}},
       true,
       "list:foobar2000.exe open:42 ask:42-nowindow close:42 find open:42 terminate:42 waitGone:42" +
           exitWait + " close:42 anyRunning"},
      {"it stays and cannot be ended",
       {{42, true, true, false, false, true}},
       false,
       "list:foobar2000.exe open:42 ask:42 waitClosed:42" + wait +
           " close:42 find open:42 terminate:42 waitGone:42/0 close:42"},
      {"out of reach (elevated): neither asked nor ended",
       {{42, false, true, true, true, true}},
       false,
       "list:foobar2000.exe open:42-denied find open:42-denied anyRunning"},
      {"two that close: both asked, one wait for both",
       {closes, {43, true, true, true, true, true}},
       true,
       "list:foobar2000.exe open:42 ask:42 open:43 ask:43 waitClosed:42,43" + wait +
           " close:42 close:43 find anyRunning"},
      {"of two, the one that stays is ended",
       {closes, {43, true, true, false, true, true}},
       true,
       "list:foobar2000.exe open:42 ask:42 open:43 ask:43 waitClosed:42,43" + wait +
           " close:42 close:43 find open:43 terminate:43 waitGone:43" + exitWait +
           " close:43 anyRunning"},
      {"two that stay: one is ended, the other still runs",
       {stays, {43, true, true, false, true, true}},
       false,
       "list:foobar2000.exe open:42 ask:42 open:43 ask:43 waitClosed:42,43" + wait +
           " close:42 close:43 find open:42 terminate:42 waitGone:42" + exitWait +
           " close:42 anyRunning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    closing_players::players = c.players;
    closing_players::trace.clear();
    EXPECT_EQ(EndPlayer(closing_players::kSteps), c.gone);
    EXPECT_EQ(closing_players::trace, c.steps);
  }
}

// The elevated copy may run as another account, to which Windows opens
// none of the user's processes: without the administrator's SeDebugPrivilege
// every open is refused with ERROR_ACCESS_DENIED, and the player is neither
// asked nor ended. With the privilege step it is enabled before the first
// look and put back after the last one; a token that does not hold it
// leaves the copy as refused as without the step.
namespace another_account {
bool g_enabled = false;
bool g_held = true;  // the token holds the privilege
bool Enable(TOKEN_PRIVILEGES* previous) {
  closing_players::Step(g_held ? "enable" : "enable-refused");
  previous->PrivilegeCount = 1;
  g_enabled = g_held;
  return g_held;
}
void Restore(const TOKEN_PRIVILEGES& previous) {
  closing_players::Step("restore:" + std::to_string(previous.PrivilegeCount));
  g_enabled = false;
}
const PrivilegeSteps kPrivilege = {Enable, Restore};

HANDLE Open(DWORD id) {
  if (g_enabled) return closing_players::Open(id);
  closing_players::Step("open:" + std::to_string(id) + "-denied");
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}
ProcessEndSteps Steps() {
  ProcessEndSteps steps = closing_players::kSteps;
  steps.open = Open;
  return steps;
}
}  // namespace another_account

TEST(EndPlayer, AnotherAccountReachesTheUsersPlayerOnlyWithTheDebugPrivilege) {
  const std::string wait = "/" + std::to_string(kPlayerCloseWaitMs);
  struct Case {
    const char* what;
    const PrivilegeSteps* privilege;
    bool held;
    bool gone;
    std::string steps;
  } cases[] = {
      {"without the privilege step: refused", nullptr, true, false,
       "list:foobar2000.exe open:42-denied find open:42-denied anyRunning"},
      {"with it: asked and closed, then the privilege is put back", &another_account::kPrivilege, true,
       true,
       "enable list:foobar2000.exe open:42 ask:42 waitClosed:42" + wait +
           " close:42 find anyRunning restore:1"},
      {"a token that does not hold it: refused", &another_account::kPrivilege, false, false,
       "enable-refused list:foobar2000.exe open:42-denied find open:42-denied anyRunning"},
  };
  const ProcessEndSteps steps = another_account::Steps();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    closing_players::players = {{42, true, true, true, true, true}};
    closing_players::trace.clear();
    another_account::g_held = c.held;
    EXPECT_EQ(EndPlayer(steps, c.privilege), c.gone);
    EXPECT_EQ(closing_players::trace, c.steps);
    EXPECT_FALSE(another_account::g_enabled) << "the privilege stays enabled";
  }
  // Without the privilege the open says why.
  closing_players::players = {{42, true, true, true, true, true}};
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(steps.open(42), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// No more players are asked than one wait can cover; the rest are left to
// the end that follows.
TEST(EndPlayer, AsksAtMostAsManyPlayersAsOneWaitCovers) {
  using closing_players::Player;
  closing_players::players.clear();
  for (DWORD id = 100; id < 100 + kMaxPlayersAsked + 3; ++id) {
    closing_players::players.push_back({id, true, true, true, true, true});
  }
  closing_players::trace.clear();
  EXPECT_FALSE(EndPlayer(closing_players::kSteps)) << "three players were never asked and still run";
  std::string waited = "waitClosed:100";
  for (DWORD id = 101; id < 100 + kMaxPlayersAsked; ++id) waited += "," + std::to_string(id);
  EXPECT_NE(closing_players::trace.find(waited + "/"), std::string::npos) << closing_players::trace;
  EXPECT_EQ(closing_players::trace.find("ask:" + std::to_string(100 + kMaxPlayersAsked)),
            std::string::npos);
}

// A file of the new folder held open without shared deletion, as a virus
// scanner may hold a file just written: the restore waits for it for a few
// seconds; past that the original stays whole in its aside folder, which the
// restore names.
class HeldNewFile {
 public:
  explicit HeldNewFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldNewFile() { Release(); }
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (Held()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

TEST(ConfigurationBackup, RestoreWaitsForAFileHeldForAMoment) {
  ScratchFolder scratch;
  const std::string folder = scratch / "configuration";
  ASSERT_TRUE(EnsureFolder(folder));
  ASSERT_TRUE(MakeFile(folder + "\\old.cfg", "the old settings"));
  ConfigurationBackup backup;
  ASSERT_TRUE(backup.SetAside(folder.c_str()));
  ASSERT_TRUE(EnsureFolder(folder));
  HeldNewFile held(folder + "\\new.cfg");
  ASSERT_TRUE(held.Held());
  std::thread release([&] {
    Sleep(1000);
    held.Release();
  });
  Text unrestored = backup.Restore();
  release.join();
  EXPECT_STREQ(unrestored.Str(), "");
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"old.cfg"});
  EXPECT_EQ(ReadWholeFile(folder + "\\old.cfg"), "the old settings");
  EXPECT_EQ(ListFolder(scratch.Path()), std::vector<std::string>{"configuration"});
}

TEST(ConfigurationBackup, AnOriginalThatCannotComeBackIsNamedAndWhole) {
  ScratchFolder scratch;
  const std::string folder = scratch / "configuration";
  ASSERT_TRUE(EnsureFolder(folder + "\\sub"));
  ASSERT_TRUE(MakeFile(folder + "\\old.cfg", "the old settings"));
  ASSERT_TRUE(MakeFile(folder + "\\sub\\deep.txt", "deeper"));
  ConfigurationBackup backup;
  ASSERT_TRUE(backup.SetAside(folder.c_str()));
  ASSERT_TRUE(EnsureFolder(folder));
  HeldNewFile held(folder + "\\new.cfg");
  ASSERT_TRUE(held.Held());
  Text unrestored = backup.Restore();
  const std::string aside = folder + ".installer-old";
  EXPECT_STREQ(unrestored.Str(), aside.c_str());
  EXPECT_EQ(ReadWholeFile(aside + "\\old.cfg"), "the old settings");
  EXPECT_EQ(ReadWholeFile(aside + "\\sub\\deep.txt"), "deeper");
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"new.cfg"});
}

// Only the installer's own private command line names a handoff and the
// folder to install into; anything else is ignored, as every other command
// line is.
// The handed folder is read from the command line in UTF-16 and carried as
// every path from Windows: the starter's form (the level that code page 936
// lacks by its short name) and the long form name the same folder alike; a
// folder that is gone cannot be carried and is named.
TEST(HandedFolderFromCommandLine, IsCarriedAsEveryPathFromWindows) {
  ScratchFolder scratch;
  std::wstring base = WideText(scratch.Path().c_str()).Str();
  std::wstring folder = base + L"\\S\u00F8ren";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  Text carried = PathFromWide(folder.c_str());
  ASSERT_FALSE(carried.IsEmpty());
  std::wstring starterForm = WideText(carried).Str();
  const std::wstring head = L"\"C:\\x\\brisko-installer.exe\" --elevated-install 0123456789abcdef0123456789abcdef \"";
  const struct {
    std::wstring line;
    std::string folder;  // "<absent>"
    std::wstring uncarried;
  } cases[] = {
      {head + starterForm + L"\"", carried.Str(), L""},
      {head + folder + L"\"  ", carried.Str(), L""},
      {head + L"C:\\fb\"", "C:\\fb", L""},
      {head + base + L"\\\u00C6bler gone\"", "<absent>", base + L"\\\u00C6bler gone"},
      {head + L"\"", "<absent>", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line);
    WideString uncarried;
    Text handed = HandedFolderFromCommandLine(c.line.c_str(), &uncarried);
    EXPECT_EQ(handed.IsAbsent() ? std::string("<absent>") : std::string(handed.Str()), c.folder);
    EXPECT_EQ(std::wstring(uncarried.Str()), c.uncarried);
  }
}

TEST(HandoffFromCommandLine, OnlyThePrivateFormCounts) {
  const char kToken[] = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* commandLine;
    const char* token;   // "": ignored
    const char* folder;
  } cases[] = {
      {"brisko-installer.exe --elevated-install 0123456789abcdef0123456789abcdef \"C:\\fb\"", kToken,
       "C:\\fb"},
      {"\"C:\\Program Files\\x\\brisko-installer.exe\" --elevated-install "
       "0123456789abcdef0123456789abcdef \"C:\\Program Files\\foobar2000\"  ",
       kToken, "C:\\Program Files\\foobar2000"},
      {"\"C:\\安装\\setup.exe\"   --elevated-install 0123456789abcdef0123456789abcdef \"D:\\播放器\"",
       kToken, "D:\\播放器"},
      {"brisko-installer.exe", "", ""},
      {"brisko-installer.exe --elevated-install", "", ""},
      // The token alone, as an earlier installer passed it: no folder, no handoff.
      {"brisko-installer.exe --elevated-install 0123456789abcdef0123456789abcdef", "", ""},
      {"brisko-installer.exe --elevated-install 0123456789abcdef0123456789abcdef \"\"", "", ""},
      {"brisko-installer.exe --elevated-install 0123456789abcdef0123456789abcdef \"C:\\fb", "", ""},
      {"brisko-installer.exe --elevated-install 0123456789abcdef0123456789abcdef C:\\fb", "", ""},
      {"brisko-installer.exe --elevated-install 0123456789abcdef0123456789abcdef \"C:\\fb\" x", "",
       ""},
      {"brisko-installer.exe --elevated-install 0123456789abcdef0123456789abcdef  \"C:\\fb\"", "", ""},
      {"brisko-installer.exe --elevated-install 0123456789abcdef0123456789abcde \"C:\\fb\"", "", ""},
      {"brisko-installer.exe --elevated-install 0123456789abcdef0123456789abcdef0 \"C:\\fb\"", "", ""},
      {"brisko-installer.exe --elevated-install 0123456789ABCDEF0123456789ABCDEF \"C:\\fb\"", "", ""},
      {"brisko-installer.exe /elevated-install 0123456789abcdef0123456789abcdef \"C:\\fb\"", "", ""},
      {"brisko-installer.exe x --elevated-install 0123456789abcdef0123456789abcdef \"C:\\fb\"", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Handoff handoff = HandoffFromCommandLine(c.commandLine);
    EXPECT_STREQ(handoff.token.Str(), c.token);
    EXPECT_STREQ(handoff.folder.Str(), c.folder);
  }
  EXPECT_STREQ(HandoffFromCommandLine(nullptr).token.Str(), "");
  // What the asking installer writes is read back whole.
  std::string line = std::string("x.exe ") + HandoffParameters(kToken, "C:\\Program Files\\fb").Str();
  Handoff back = HandoffFromCommandLine(line.c_str());
  EXPECT_STREQ(back.token.Str(), kToken);
  EXPECT_STREQ(back.folder.Str(), "C:\\Program Files\\fb");
  EXPECT_EQ(back.work, HandedWork::kInstall);
  // The restore's own switch, and only that one, hands a restore over.
  const char kKept[] = "C:\\Program Files\\fb\\configuration.before-A-20261214-1805";
  line = std::string("x.exe ") + HandoffParameters(kToken, kKept, HandedWork::kRestore).Str();
  EXPECT_EQ(line, std::string("x.exe --elevated-restore ") + kToken + " \"" + kKept + "\"");
  back = HandoffFromCommandLine(line.c_str());
  EXPECT_STREQ(back.token.Str(), kToken);
  EXPECT_STREQ(back.folder.Str(), kKept);
  EXPECT_EQ(back.work, HandedWork::kRestore);
  for (const char* other : {"x.exe --elevated-restorex 0123456789abcdef0123456789abcdef \"C:\\fb\"",
                            "x.exe --restore 0123456789abcdef0123456789abcdef \"C:\\fb\"",
                            "x.exe --elevated-restore \"C:\\fb\""}) {
    SCOPED_TRACE(other);
    EXPECT_STREQ(HandoffFromCommandLine(other).token.Str(), "");
  }
}

// Handing over to the elevated copy, with the start's outcome chosen by the
// case: a declined consent prompt cannot be brought about under Wine.
namespace fake_elevation {

DWORD startError;      // ERROR_SUCCESS: the copy starts
bool takesOver;        // the copy sets the handoff event
int starts;
bool handoffExisted;   // the handoff event named in the parameters existed at the start
std::string parameters;

HANDLE Start(HWND, TextRef, TextRef params, DWORD* error) {
  ++starts;
  parameters = params.p ? params.p : "";
  Handoff handoff_ = HandoffFromCommandLine(("installer.exe " + parameters).c_str());
  HANDLE handoff = OpenEventA(EVENT_MODIFY_STATE, FALSE, HandoffEventName(handoff_.token).Str());
  handoffExisted = handoff != nullptr;
  if (startError != ERROR_SUCCESS) {
    if (handoff) CloseHandle(handoff);
    *error = startError;
    return nullptr;
  }
  if (handoff) {
    if (takesOver) SetEvent(handoff);
    CloseHandle(handoff);
  }
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                  SYNCHRONIZE, FALSE, 0);
  return self;
}
bool WaitForHandoff(HANDLE handoff, HANDLE, uint32_t) {
  return WaitForSingleObject(handoff, 0) == WAIT_OBJECT_0;
}
bool Claim(HANDLE claim) { return WaitForSingleObject(claim, 0) == WAIT_OBJECT_0; }

int ends;
void WaitForEnd(HWND, HANDLE) { ++ends; }

const ElevationSteps kSteps = {Start, WaitForHandoff, Claim, WaitForEnd};

}  // namespace fake_elevation

TEST(HandOverToElevatedCopy, EndsQuietlyOnlyWhenTheCopyTookOver) {
  struct Case {
    const char* what;
    DWORD startError;
    bool takesOver;
    Elevation outcome;
  } cases[] = {
      {"the copy takes over", ERROR_SUCCESS, true, Elevation::kHandedOver},
      {"the copy ends without taking over", ERROR_SUCCESS, false, Elevation::kFailed},
      {"the user declines", ERROR_CANCELLED, false, Elevation::kDeclined},
      {"the copy cannot be started", ERROR_FILE_NOT_FOUND, false, Elevation::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_elevation::startError = c.startError;
    fake_elevation::takesOver = c.takesOver;
    fake_elevation::starts = 0;
    fake_elevation::ends = 0;
    fake_elevation::handoffExisted = false;
    EXPECT_EQ(HandOverToElevatedCopy(fake_elevation::kSteps, nullptr, "C:\\fb"), c.outcome);
    EXPECT_EQ(fake_elevation::starts, 1) << "asked for elevation other than once";
    // Only a copy that took over is waited for to its end.
    EXPECT_EQ(fake_elevation::ends, c.outcome == Elevation::kHandedOver ? 1 : 0);
    EXPECT_TRUE(fake_elevation::handoffExisted) << fake_elevation::parameters;
    Handoff handed =
        HandoffFromCommandLine(("installer.exe " + fake_elevation::parameters).c_str());
    EXPECT_STREQ(handed.folder.Str(), "C:\\fb");
  }
}

// The race at the end of the starter's wait: its time runs out, and the
// copy arrives just before or just after the starter takes the claim. The
// copy is the program's own take-over with the real objects, run inside the
// starter's claim step.
namespace late_copy {

bool copyFirst;      // the copy comes before the starter takes the claim
bool copyTookOver;   // what the copy's take-over answered
int waits;
std::string token;
const char kMark[] = "installer_test_late_copy_mark";

HANDLE Start(HWND, TextRef, TextRef params, DWORD*) {
  token = HandoffFromCommandLine(JoinText("installer.exe ", params).Str()).token.Str();
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                  SYNCHRONIZE, FALSE, 0);
  return self;
}
// The first wait runs out; any later one sees whether the event is set.
bool WaitForHandoff(HANDLE handoff, HANDLE, uint32_t) {
  return ++waits > 1 && WaitForSingleObject(handoff, 0) == WAIT_OBJECT_0;
}
void Copy() { copyTookOver = TakeOverFromStarter(SystemTakeOverSteps(), kMark, token.c_str()); }
bool Claim(HANDLE claim) {
  if (copyFirst) Copy();
  bool taken = SystemElevationSteps().claim(claim);
  if (!copyFirst) Copy();
  return taken;
}

void WaitForEnd(HWND, HANDLE) {}

const ElevationSteps kSteps = {Start, WaitForHandoff, Claim, WaitForEnd};

}  // namespace late_copy

TEST(HandOverToElevatedCopy, ACopyLaterThanTheWaitChangesNothingAndOneOutcomeIsTold) {
  HANDLE mark = CreateEventA(nullptr, TRUE, FALSE, late_copy::kMark);
  ASSERT_NE(mark, nullptr);
  struct Case {
    const char* what;
    bool copyFirst;
    Elevation outcome;
  } cases[] = {
      {"the copy takes the claim as the wait ends: it was handed over", true,
       Elevation::kHandedOver},
      {"the copy comes after the starter took the claim: it goes no further", false,
       Elevation::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    late_copy::copyFirst = c.copyFirst;
    late_copy::copyTookOver = !c.copyFirst;
    late_copy::waits = 0;
    EXPECT_EQ(HandOverToElevatedCopy(late_copy::kSteps, nullptr, "C:\\fb"), c.outcome);
    EXPECT_EQ(late_copy::copyTookOver, c.outcome == Elevation::kHandedOver)
        << "the copy's outcome and the starter's differ";
  }
  CloseHandle(mark);
}

// The copy's side: it goes on only with the claim taken, and the event is
// set (the mark adopted) only then.
namespace copy_side {

std::string calls;
bool claimTaken, adopted;
bool Claim(TextRef name) {
  calls += std::string("claim ") + name.p + ";";
  return claimTaken;
}
bool Adopt(TextRef instance, TextRef handoff) {
  calls += std::string("adopt ") + instance.p + " " + handoff.p + ";";
  return adopted;
}
const TakeOverSteps kSteps = {Claim, Adopt};

}  // namespace copy_side

TEST(TakeOverFromStarter, GoesOnOnlyWithTheClaimTakenBeforeTheEventIsSet) {
  const char kToken[] = "0123456789abcdef0123456789abcdef";
  const std::string claim = std::string("claim ") + HandoffClaimName(kToken).Str() + ";";
  const std::string adopt = std::string("adopt mark ") + HandoffEventName(kToken).Str() + ";";
  struct Case {
    const char* what;
    bool claimTaken, adopted;
    bool tookOver;
    std::string calls;
  } cases[] = {
      {"the starter stopped waiting and took the claim", false, true, false, claim},
      {"claimed, the event is set", true, true, true, claim + adopt},
      {"claimed, but no mark to adopt", true, false, false, claim + adopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    copy_side::calls.clear();
    copy_side::claimTaken = c.claimTaken;
    copy_side::adopted = c.adopted;
    EXPECT_EQ(TakeOverFromStarter(copy_side::kSteps, "mark", kToken), c.tookOver);
    EXPECT_EQ(copy_side::calls, c.calls);
  }
}

TEST(CanWriteFolder, TriesAndLeavesNothing) {
  ScratchFolder scratch;
  EXPECT_TRUE(CanWriteFolder(scratch.Path().c_str()));
  EXPECT_TRUE(ListFolder(scratch.Path()).empty()) << "the trial file stayed";
  EXPECT_FALSE(CanWriteFolder((scratch / "missing").c_str()));
  EXPECT_FALSE(CanWriteFolder(""));
  EXPECT_EQ(FolderWriteError(scratch.Path().c_str()), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(FolderWriteError((scratch / "missing").c_str()), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Administrator rights answer only a folder that refuses this user; other
// errors would put a consent prompt before a failure that no rights mend.
TEST(DecideOnWriteError, OnlyAccessDeniedAsksForAnAdministrator) {
  struct Case {
    DWORD error;
    bool perUser;
    WriteAccess access;
  } cases[] = {
      {ERROR_SUCCESS, false, WriteAccess::kWritable},
      {ERROR_SUCCESS, true, WriteAccess::kWritable},
      {ERROR_ACCESS_DENIED, false, WriteAccess::kAskAdministrator},
      {ERROR_ACCESS_DENIED, true, WriteAccess::kFails},  // the user's own folder
      {ERROR_DISK_FULL, false, WriteAccess::kFails},
      {ERROR_HANDLE_DISK_FULL, false, WriteAccess::kFails},
      {ERROR_WRITE_PROTECT, false, WriteAccess::kFails},
      {ERROR_NOT_READY, false, WriteAccess::kFails},  // a removed drive
      {ERROR_PATH_NOT_FOUND, false, WriteAccess::kFails},
      {ERROR_SHARING_VIOLATION, false, WriteAccess::kFails},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "error " << c.error << (c.perUser ? ", per-user" : ""));
    EXPECT_EQ(DecideOnWriteError(c.error, c.perUser), c.access);
  }
}

// The folder levels of a drive path: D:\\a\\b has three.
int LevelCount(const std::string& path) {
  return static_cast<int>(std::count(path.begin(), path.end(), '\\')) + (path.back() == '\\' ? 0 : 1);
}

// The elevated copy installs only into the folder of the player running in
// this session, as that player keeps its profile there, through no link:
// whatever else its command line names is refused.
TEST(IsHandedFolderAcceptable, OnlyTheRunningPortablePlayersOwnFolder) {
  ScratchFolder scratch;
  const std::string player = scratch / "player";
  const std::string other = scratch / "other";
  const std::string profiles = scratch / "profiles";
  const std::string linked = scratch / "linked";
  const std::string viaLink = scratch / "via";
  ASSERT_TRUE(MakeFolder(player));
  ASSERT_TRUE(MakeFolder(other));
  ASSERT_TRUE(MakeFolder(profiles));
  ASSERT_TRUE(MakeFile(profiles + "\\" + kUserProfilesMarker, ""));
  ASSERT_TRUE(MakeFolder(scratch / "real"));
  ASSERT_TRUE(MakeFolder(scratch / "real\\player"));
  ASSERT_TRUE(MakeUnixSymlink(player, linked));
  ASSERT_TRUE(MakeUnixSymlink(scratch / "real", viaLink));
  const std::string upper = scratch / "PLAYER";
  struct Case {
    const char* what;
    std::string handed;
    std::string running;
    bool accepted;
  } cases[] = {
      {"the running player's folder", player, player, true},
      {"the same, in other letters", upper, player, true},
      {"another folder", other, player, false},
      {"no running player", player, "", false},
      {"nothing handed", "", player, false},
      {"a player with user profiles", profiles, profiles, false},
      {"a link to the player's folder", linked, linked, false},
      {"a folder reached through a link", viaLink + "\\player", viaLink + "\\player", false},
      {"a file", player + "\\..\\none", player + "\\..\\none", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldPath held;
    EXPECT_EQ(IsHandedFolderAcceptable(c.handed.c_str(), c.running.c_str(), held), c.accepted);
    // An accepted folder stays held, every level of it; a refused one not.
    EXPECT_EQ(held.Count(), c.accepted ? LevelCount(c.handed) : 0);
  }
}

// The elevated copy's holds, seen through its steps: every level is opened
// without shared deletion before anything is checked or read, and none is
// let go before the end.
namespace fake_hold {

std::vector<std::string> events;
std::vector<HANDLE> open;
int nextHandle;

HANDLE Open(const wchar_t* path, DWORD share) {
  std::string narrow;
  for (const wchar_t* c = path; *c; ++c) narrow += static_cast<char>(*c);
  events.push_back(std::string(share & FILE_SHARE_DELETE ? "open sharing deletion " : "open ") + narrow);
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(++nextHandle * 4));
  open.push_back(handle);
  return handle;
}
bool IsItself(HANDLE, HANDLE, const wchar_t*) {
  events.push_back("check");
  return true;
}
PSECURITY_DESCRIPTOR Security(HANDLE) {
  events.push_back("read security");
  return nullptr;
}
void Close(HANDLE handle) {
  events.push_back("close");
  for (size_t i = 0; i < open.size(); ++i) {
    if (open[i] == handle) open.erase(open.begin() + static_cast<long>(i));
  }
}
const FolderHoldSteps kSteps = {Open, IsItself, Security, Close};

}  // namespace fake_hold

TEST(HeldPath, EveryLevelIsHeldBeforeTheCheckAndLetGoOnlyAtTheEnd) {
  ScratchFolder scratch;
  const std::string player = scratch / "player";
  ASSERT_TRUE(MakeFolder(player));
  fake_hold::events.clear();
  fake_hold::open.clear();
  const int levels = LevelCount(player);
  {
    HeldPath held(fake_hold::kSteps);
    ASSERT_TRUE(IsHandedFolderAcceptable(player.c_str(), player.c_str(), held));
    JudgeHeldFolder(held, fake_hold::kSteps, nullptr);
    ASSERT_EQ(static_cast<int>(fake_hold::open.size()), levels) << "levels held";
    int opened = 0, checked = 0;
    for (const std::string& event : fake_hold::events) {
      SCOPED_TRACE(event);
      if (event.rfind("open ", 0) == 0) {
        EXPECT_EQ(event.find("sharing deletion"), std::string::npos);
        ++opened;
      } else if (event == "check") {
        // A level is looked at only once it is held, and from the root down.
        EXPECT_EQ(opened, ++checked);
      } else {
        EXPECT_EQ(event, "read security");
        EXPECT_EQ(opened, levels) << "read before every level was held";
      }
      EXPECT_NE(event, "close");
    }
    EXPECT_EQ(std::count(fake_hold::events.begin(), fake_hold::events.end(), "read security"), levels);
    held.Release();
    EXPECT_TRUE(fake_hold::open.empty()) << "levels still held at the end";
  }
  EXPECT_EQ(std::count(fake_hold::events.begin(), fake_hold::events.end(), "close"), levels);
}

// Another program cannot rename a held level while the hold lasts (Wine
// keeps share modes for folders as Windows does), and can again afterwards.
DWORD MoveByAnotherProgram(const std::string& from, const std::string& to) {
  ChildProcesses children;
  HANDLE process =
      children.Start(FB2K_HELPERS_DIR "\\hostprobe.exe", {"move", to + ".report", from, to});
  if (!process || WaitForSingleObject(process, kHangGuardMs) != WAIT_OBJECT_0) return 0xDEADBEEF;
  DWORD code = 0xDEADBEEF;
  GetExitCodeProcess(process, &code);
  return code;
}

// A folder named with a character that code page 936 lacks reaches the
// program in its 8.3 name; it is held by its long name, which is what the
// final paths say, and every other refusal says why.
TEST(HeldPath, ALevelInItsShortNameIsHeldByItsLongName) {
  ScratchFolder scratch;
  const std::wstring wideScratch(scratch.Path().begin(), scratch.Path().end());
  const std::wstring longFolder = wideScratch + L"\\S\u00f8ren";
  ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((longFolder + L"\\player").c_str(), nullptr));
  wchar_t shortForm[MAX_PATH];
  DWORD length = GetShortPathNameW(longFolder.c_str(), shortForm, MAX_PATH);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
  std::string shortFolder;
  for (DWORD i = 0; i < length; ++i) {
    ASSERT_LT(shortForm[i], 0x80) << "no short name to carry the folder in";
    shortFolder += static_cast<char>(shortForm[i]);
  }
  ASSERT_TRUE(MakeUnixSymlink(shortFolder + "\\player", scratch / "link"));
  struct Case {
    const char* what;
    std::string path;
    HoldRefusal refusal;
  } cases[] = {
      {"the short name", shortFolder, HoldRefusal::kNone},
      {"a folder below it", shortFolder + "\\player", HoldRefusal::kNone},
      {"with a final backslash", shortFolder + "\\player\\", HoldRefusal::kNone},
      {"a link to it", scratch / "link", HoldRefusal::kLink},
      {"nothing there", shortFolder + "\\none", HoldRefusal::kUnopened},
      {"a network path", "\\\\server\\share\\player", HoldRefusal::kNetwork},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldPath held;
    EXPECT_EQ(held.Hold(c.path.c_str()), c.refusal == HoldRefusal::kNone);
    EXPECT_EQ(held.Refusal(), c.refusal);
    EXPECT_EQ(held.Count(), c.refusal == HoldRefusal::kNone ? LevelCount(c.path) : 0);
    HANDLE one = HoldFolderItself(c.path.c_str());
    EXPECT_EQ(one != INVALID_HANDLE_VALUE, c.refusal == HoldRefusal::kNone);
    if (one != INVALID_HANDLE_VALUE) CloseHandle(one);
  }
}

TEST(HeldPath, AHeldLevelCannotBeRenamedByAnotherProgram) {
  ScratchFolder scratch;
  const std::string parent = scratch / "Tools";
  const std::string player = parent + "\\player";
  ASSERT_TRUE(MakeFolder(parent));
  ASSERT_TRUE(MakeFolder(player));
  const std::string moved = scratch / "Moved";
  {
    HeldPath held;
    ASSERT_TRUE(held.Hold(player.c_str()));
    EXPECT_NE(MoveByAnotherProgram(parent, moved), 0u) << "a held level was renamed";
    EXPECT_NE(MoveByAnotherProgram(player, scratch / "player"), 0u) << "the held folder was moved";
    EXPECT_TRUE(Exists(player + "\\."));
  }
  EXPECT_EQ(MoveByAnotherProgram(parent, moved), 0u) << "still held after the end";
}

}  // namespace
