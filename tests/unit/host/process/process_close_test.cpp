// The close steps of SystemProcessEndSteps against copies of
// tests/helpers/fakeplayer.exe that note each close request.
#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/process/process.h"
#include "support/files.h"
#include "support/helper_copies.h"
#include "support/wait.h"

namespace {

// The lines of a file, sorted; none when it is missing.
std::vector<std::string> SortedLines(const std::string& path) {
  std::istringstream text(ReadWholeFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

constexpr DWORD kEndMs = 10000;
// How long a process that must not see (more) close requests is watched.
constexpr DWORD kWatchMs = 300;
constexpr DWORD kPlayerCode = 7;

struct AskCase {
  const char* what;
  std::string arguments;
  bool asked;                        // askToClose's answer
  std::vector<std::string> windows;  // the titles of the windows asked
  bool closes;
};

TEST(SystemCloseSteps, AskThePlayersVisibleUnownedWindowsElseItsHiddenOnes) {
  const ProcessEndSteps& steps = SystemProcessEndSteps();
  const std::string saves = " --on-close saves saved.txt --exit-code " + std::to_string(kPlayerCode);
  const AskCase cases[] = {
      {"its visible window", "--title main" + saves, true, {"main"}, true},
      {"two visible windows", "--title main --second-title second --on-close ignores", true,
       {"main", "second"}, false},
      {"a visible window, not the hidden one", "--hidden --title main --second-title second --on-close ignores",
       true, {"second"}, false},
      {"only a hidden window (in the notification area)", "--hidden --title main" + saves, true, {"main"}, true},
      {"no window at all", "--no-window", false, {}, false},
  };
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.what);
    HelperCopies players;
    const std::string asked = players.Folder() + "\\asked.txt";
    HANDLE process = nullptr;
    DWORD id = players.StartPlayer("foobar2000.exe", c.arguments + " --asked \"" + asked + "\"", &process);
    if (HasFatalFailure() || !process) return;

    EXPECT_EQ(c.asked, steps.askToClose(id));
    if (c.closes) {
      EXPECT_TRUE(steps.waitClosed(&process, 1, kEndMs)) << "the player did not close";
      DWORD code = 0;
      GetExitCodeProcess(process, &code);
      EXPECT_EQ(kPlayerCode, code) << "the player did not close by itself";
    } else {
      WaitUntil([&] { return SortedLines(asked).size() >= c.windows.size(); }, kEndMs);
      Sleep(kWatchMs);
      EXPECT_FALSE(steps.waitClosed(&process, 1, 0)) << "the player ended";
    }
    EXPECT_EQ(c.windows, SortedLines(asked));
  }
}

TEST(SystemCloseSteps, NeverAskThisProcessNorProcessZero) {
  const ProcessEndSteps& steps = SystemProcessEndSteps();
  EXPECT_FALSE(steps.askToClose(GetCurrentProcessId()));
  EXPECT_FALSE(steps.askToClose(0));
}

TEST(SystemCloseSteps, ListEveryProcessOfTheImageName) {
  const ProcessEndSteps& steps = SystemProcessEndSteps();
  HelperCopies players;
  std::vector<DWORD> started = {players.StartPlayer("one\\foobar2000.exe"),
                                players.StartPlayer("two\\FOOBAR2000.EXE")};
  players.StartPlayer("other\\other.exe");
  ASSERT_FALSE(HasFailure());
  DWORD ids[8] = {};
  int count = steps.listRunning("foobar2000.exe", ids, 8);
  std::vector<DWORD> listed(ids, ids + count);
  std::sort(listed.begin(), listed.end());
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, listed);
  EXPECT_EQ(1, steps.listRunning("foobar2000.exe", ids, 1));
  EXPECT_EQ(0, steps.listRunning("absent.exe", ids, 8));
}

}  // namespace
