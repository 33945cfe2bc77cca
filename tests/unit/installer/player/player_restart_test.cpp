// The players that an installation closed are started again when it ends:
// which paths are noted, when one is started, and that a handover to the
// elevated copy starts them only after the copy has ended. Real players
// (copies of fakeplayer.exe) give the paths; the starts and the elevation
// go through their steps' tables.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/process/desktop_start.h"
#include "installer/elevation/administrator_handover.h"
#include "installer/player/player_folder.h"
#include "installer/player/player_restart.h"
#include "installer/player/player_shutdown.h"
#include "support/helper_copies.h"
#include "support/processes.h"
#include "support/wait.h"
#include "winutil/image_path.h"

namespace {

// Only a full token with a limited twin runs above the desktop's rights, and
// only a desktop shell that runs with less can start the player with them;
// without a shell, a raised installer never starts it with its own rights.
// A process of another account than the shell's (a secondary logon, raised
// or not) never starts it directly: the desktop's shell does.
TEST(StartRouteFor, OnlyARaisedTokenBelowWhichTheShellRunsStartsThroughTheDesktop) {
  constexpr StartRoute kDirect = StartRoute::kDirect, kDesktop = StartRoute::kThroughDesktop,
                       kByHand = StartRoute::kByHand;
  struct Case {
    const char* what;
    bool read;
    TOKEN_ELEVATION_TYPE type;
    ShellRights shell;
    StartRoute route;
  } cases[] = {
      {"Windows XP", false, TokenElevationTypeDefault, ShellRights::kNormal, kDirect},
      {"an unread token", false, TokenElevationTypeFull, ShellRights::kNormal, kDirect},
      {"a standard user, or no consent prompts", true, TokenElevationTypeDefault, ShellRights::kNormal, kDirect},
      {"an administrator, not raised", true, TokenElevationTypeLimited, ShellRights::kNormal, kDirect},
      {"run as administrator", true, TokenElevationTypeFull, ShellRights::kNormal, kDesktop},
      {"run as administrator, the shell raised too", true, TokenElevationTypeFull, ShellRights::kRaised, kDirect},
      {"run as administrator, no desktop shell", true, TokenElevationTypeFull, ShellRights::kNone, kByHand},
      {"XP, no desktop shell", false, TokenElevationTypeDefault, ShellRights::kNone, kDirect},
      {"not raised, no shell", true, TokenElevationTypeLimited, ShellRights::kNone, kDirect},
      {"XP's Run as, another account", false, TokenElevationTypeDefault, ShellRights::kAnotherUser, kDesktop},
      {"a standard user's run as administrator without consent prompts", true, TokenElevationTypeDefault,
       ShellRights::kAnotherUser, kDesktop},
      {"an administrator's credentials typed at the consent prompt", true, TokenElevationTypeFull,
       ShellRights::kAnotherUser, kDesktop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StartRouteFor(c.read, c.type, c.shell), c.route);
  }
}

// What the fake steps saw, in order.
std::vector<std::string> g_log;
std::vector<std::string> g_running;  // the paths a process runs from
bool g_startFails = false;
bool g_copyEnded = true;

bool Runs(TextRef path) {
  for (const std::string& running : g_running) {
    if (running == path.p) return true;
  }
  return false;
}
bool Start(TextRef path) {
  g_log.push_back(std::string(g_copyEnded ? "start " : "start before the copy ended ") + path.p);
  return !g_startFails;
}
void Tell(TextRef path) {
  g_log.push_back(std::string("tell ") + (TextLength(path) ? path.p : "<a player without a path>"));
}

const PlayerStartSteps kFakeStarts = {Runs, Start, Tell};

std::string PathOf(DWORD id) { return GetProcessImagePath(id).Str(); }

// Each path once, however many players run from it. Started only when no
// process runs from the path; a start that fails is told, naming the path.
// A process whose path cannot be read is closed but cannot be started: that
// is told once, after the others, whenever the players are started again.
TEST(StartNotedPlayers, StartsEachClosedPathOnceWhenNothingRunsFromIt) {
  HelperCopies players;
  const DWORD first = players.StartPlayer("a\\foobar2000.exe");
  const DWORD again = players.StartPlayer("a\\foobar2000.exe");
  const DWORD other = players.StartPlayer("運\\foobar2000.exe");
  ASSERT_FALSE(HasFailure());
  const std::string a = PathOf(first), b = PathOf(other);
  ASSERT_EQ(PathOf(again), a);
  ASSERT_NE(a, b);
  ASSERT_NE(b.find("\\\xDF\x5C\\"), std::string::npos) << b;  // 運 as code page 936 bytes
  const DWORD unread = 0xFFFFFFF0u;
  const std::string unnamed = "tell <a player without a path>";

  struct Case {
    const char* what;
    std::vector<DWORD> noted;
    bool atExit;  // StartNotedPlayersAtExit was called
    std::vector<std::string> running;
    bool startFails;
    std::vector<std::string> log;
    bool startNone = false;  // StartNoNotedPlayer was called after
  } cases[] = {
      {"nothing closed, nothing started", {first, again, unread, other}, false, {}, false, {}},
      {"both closed", {first, again, other}, true, {}, false, {"start " + a, "start " + b}},
      {"both closed, and one whose path was not read", {first, again, unread, other}, true, {}, false,
       {"start " + a, "start " + b, unnamed}},
      {"one started again meanwhile", {first, again, unread, other}, true, {b}, false,
       {"start " + a, unnamed}},
      {"both still run", {first, again, unread, other}, true, {a, b}, false, {unnamed}},
      {"only one without a path", {unread, unread}, true, {}, false, {unnamed}},
      {"the starts fail", {first, again, unread, other}, true, {}, true,
       {"start " + a, "tell " + a, "start " + b, "tell " + b, unnamed}},
      {"both closed, their profile left without its configuration", {first, again, unread, other}, true, {},
       false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    g_running = c.running;
    g_startFails = c.startFails;
    NotePlayers(c.noted.data(), static_cast<int>(c.noted.size()));
    if (c.atExit) StartNotedPlayersAtExit();
    if (c.startNone) StartNoNotedPlayer();
    StartNotedPlayers(kFakeStarts);
    EXPECT_EQ(g_log, c.log);
    // The record is gone: nothing is started twice.
    g_log.clear();
    g_running.clear();
    StartNotedPlayers(kFakeStarts);
    EXPECT_TRUE(g_log.empty());
  }
}

// The desktop's shell answers every start with success: a start through it
// counts only once a process runs from the path within the wait, and a start
// that it refuses is not waited for. A failure is then told as for a direct
// start that failed (StartNotedPlayers above).
namespace desktop {
constexpr int kNever = -1;
int g_starts = 0, g_looks = 0, g_runsFromLook = 0;
bool g_accepts = true;
bool Start(TextRef) {
  ++g_starts;
  return g_accepts;
}
bool Runs(TextRef) {
  ++g_looks;
  return g_runsFromLook != kNever && g_looks >= g_runsFromLook;
}
}  // namespace desktop

TEST(StartedThroughDesktop, CountsOnlyWhenAProcessRunsFromThePath) {
  struct Case {
    const char* what;
    bool accepts;
    int runsFromLook;  // the first look that sees it running
    bool started;
    bool looked;
  } cases[] = {
      {"it runs at the first look", true, 1, true, true},
      {"it runs at the third look", true, 3, true, true},
      {"nothing comes of it", true, desktop::kNever, false, true},
      {"the shell refuses", false, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop::g_starts = desktop::g_looks = 0;
    desktop::g_accepts = c.accepts;
    desktop::g_runsFromLook = c.runsFromLook;
    EXPECT_EQ(StartedThroughDesktop("C:\\fb\\foobar2000.exe", desktop::Start, desktop::Runs, 2000),
              c.started);
    EXPECT_EQ(desktop::g_starts, 1);
    EXPECT_EQ(desktop::g_looks > 0, c.looked);
    if (c.started) {
      EXPECT_EQ(desktop::g_looks, c.runsFromLook) << "looked on after it ran";
    } else if (c.looked) {
      EXPECT_GT(desktop::g_looks, 1) << "gave up at the first look";
    }
  }
}

// Ending the players notes each one listed, so that the program's end starts
// it again; here "the player" is this test program, which is never asked.
namespace fake_end {
DWORD Find(const char*) { return 0; }
HANDLE Open(DWORD) { return nullptr; }
bool Terminate(HANDLE) { return false; }
bool WaitGone(HANDLE, uint32_t) { return true; }
void Close(HANDLE) {}
bool AnyRunning(const char*) { return false; }
int ListRunning(const char*, DWORD* ids, int capacity) {
  if (capacity < 2) return 0;
  ids[0] = ids[1] = GetCurrentProcessId();
  return 2;
}
bool AskToClose(DWORD) { return false; }
bool WaitClosed(const HANDLE*, int, uint32_t) { return true; }
const ProcessEndSteps kSteps = {Find, Open, Terminate, WaitGone, Close,
                                AnyRunning, ListRunning, AskToClose, WaitClosed};
}  // namespace fake_end

TEST(EndPlayer, EachPlayerListedIsStartedAgainAtTheEnd) {
  g_log.clear();
  g_running.clear();
  g_startFails = false;
  EXPECT_TRUE(EndPlayer(fake_end::kSteps));
  StartNotedPlayers(kFakeStarts);
  EXPECT_EQ(g_log, std::vector<std::string>{"start " + PathOf(GetCurrentProcessId())});
}

// The elevated copy, through the elevation steps: it "closes" the player
// by marking its end, and the player is started only at the end of the
// starter, after the copy has ended.
namespace fake_elevation {

DWORD startError = ERROR_SUCCESS;
bool takesOver = false;

HANDLE StartCopy(HWND, TextRef, TextRef, DWORD* error) {
  g_log.push_back("copy started");
  g_copyEnded = false;
  if (startError != ERROR_SUCCESS) {
    *error = startError;
    g_copyEnded = true;
    return nullptr;
  }
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE,
                  FALSE, 0);
  return self;
}
bool WaitForHandoff(HANDLE, HANDLE, uint32_t) {
  if (!takesOver) g_copyEnded = true;
  return takesOver;
}
void WaitForEnd(HWND, HANDLE) {
  g_log.push_back("copy ended");
  g_copyEnded = true;
}

// A copy that did not take over in time finds the claim taken.
bool Claim(HANDLE) { return true; }

const ElevationSteps kSteps = {StartCopy, WaitForHandoff, Claim, WaitForEnd};

}  // namespace fake_elevation

TEST(HandOverStartingPlayersAgain, StartsThePlayerSeenBeforeOnlyAfterTheCopyThatTookOverEnded) {
  ASSERT_TRUE(ProcessesNamed(kPlayerImage).empty()) << "a player runs already";
  HelperCopies players;
  const DWORD player = players.StartPlayer("運\\foobar2000.exe");
  ASSERT_FALSE(HasFailure());
  const std::string path = PathOf(player);
  ASSERT_FALSE(path.empty());

  struct Case {
    const char* what;
    DWORD startError;
    bool takesOver;
    Elevation outcome;
    std::vector<std::string> log;
  } cases[] = {
      {"the copy takes over", ERROR_SUCCESS, true, Elevation::kHandedOver,
       {"copy started", "copy ended", "start " + path}},
      {"the copy ends without taking over", ERROR_SUCCESS, false, Elevation::kFailed,
       {"copy started"}},
      {"the user declines", ERROR_CANCELLED, false, Elevation::kDeclined, {"copy started"}},
      {"the copy cannot be started", ERROR_FILE_NOT_FOUND, false, Elevation::kFailed,
       {"copy started"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    g_running.clear();  // the copy closed the player
    g_startFails = false;
    fake_elevation::startError = c.startError;
    fake_elevation::takesOver = c.takesOver;
    EXPECT_EQ(HandOverStartingPlayersAgain(fake_elevation::kSteps, nullptr, "C:\\fb"), c.outcome);
    // The program's end.
    StartNotedPlayers(kFakeStarts);
    EXPECT_EQ(g_log, c.log);
  }
  g_copyEnded = true;
}

// The system's steps on a real player: it runs from its path and from no
// other of the same name; started again from a folder whose name holds a
// 0x5C second byte, it runs from there once more.
TEST(SystemPlayerStartSteps, ARunningPlayerIsSeenAndAStartedOneRunsFromItsPath) {
  ASSERT_TRUE(ProcessesNamed(kPlayerImage).empty()) << "a player runs already";
  HelperCopies players;
  HANDLE process = nullptr;
  const DWORD player = players.StartPlayer("運 x\\foobar2000.exe", "", &process);
  ASSERT_FALSE(HasFailure());
  const std::string path = PathOf(player);
  const std::string elsewhere = players.Place("fakeplayer.exe", "other\\foobar2000.exe");
  const PlayerStartSteps& steps = SystemPlayerStartSteps();
  EXPECT_TRUE(steps.runs(path.c_str()));
  EXPECT_FALSE(steps.runs(elsewhere.c_str()));

  TerminateProcess(process, 0);
  ASSERT_EQ(WaitForSingleObject(process, kHangGuardMs), WAIT_OBJECT_0);
  ASSERT_FALSE(steps.runs(path.c_str()));
  ASSERT_TRUE(StartDirectly(path.c_str()));
  EXPECT_TRUE(WaitUntil([&] { return steps.runs(path.c_str()); }, kHangGuardMs));
  std::vector<DWORD> started = ProcessesNamed(kPlayerImage);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(PathOf(started[0]), path);
  HANDLE again = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, started[0]);
  ASSERT_NE(again, nullptr);
  TerminateProcess(again, 0);
  WaitForSingleObject(again, kHangGuardMs);
  CloseHandle(again);
  // A program that is not there is not started.
  EXPECT_FALSE(StartDirectly((players.Folder() + "\\missing\\foobar2000.exe").c_str()));
}

}  // namespace
