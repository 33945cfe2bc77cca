// Asking other processes to close, and the wait that handles the thread's
// messages meanwhile: WaitHandlingMessages on events set by message handlers,
// the close steps of SystemProcessEndSteps against copies of
// tests/helpers/fakeplayer.exe that note each close request.
#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/messages.h"
#include "host/process.h"
#include "support/files.h"
#include "support/helper_copies.h"
#include "support/wait.h"

namespace {

// WM_APP + 1 sets the event in lParam.
constexpr UINT kSetEvent = WM_APP + 1;
int g_handled = 0;

LRESULT CALLBACK SettingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSetEvent) {
    ++g_handled;
    SetEvent(reinterpret_cast<HANDLE>(lParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class WaitHandlingMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = SettingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Fb2kWaitHandlingMessages";
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "wait", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, window_);
  }
  void TearDown() override {
    DestroyWindow(window_);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    for (HANDLE event : events_) CloseHandle(event);
  }
  HANDLE NewEvent(bool set) {
    events_.push_back(CreateEventA(nullptr, TRUE, set ? TRUE : FALSE, nullptr));
    return events_.back();
  }

  HWND window_ = nullptr;
  std::vector<HANDLE> events_;
};

TEST_F(WaitHandlingMessagesTest, EndsWhenEveryHandleIsSignalledOrTheTimeIsUp) {
  struct Case {
    const char* what;
    int alreadySet;
    int setByAHandler;  // by a message posted before the wait
    int neverSet;
    uint32_t waitMs;
    bool result;
  } cases[] = {
      {"no handles", 0, 0, 0, 0, true},
      {"all signalled already", 2, 0, 0, 0, true},
      {"one never signalled, no time", 1, 0, 1, 0, false},
      {"one never signalled, the time runs out", 0, 1, 1, 50, false},
      // Only a wait that handles messages sees these signalled.
      {"signalled by the handlers of messages", 0, 2, 0, kHangGuardMs, true},
      {"signalled already and by a handler", 1, 1, 0, kHangGuardMs, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<HANDLE> handles;
    for (int i = 0; i < c.alreadySet; ++i) handles.push_back(NewEvent(true));
    for (int i = 0; i < c.neverSet; ++i) handles.push_back(NewEvent(false));
    for (int i = 0; i < c.setByAHandler; ++i) {
      handles.push_back(NewEvent(false));
      PostMessageA(window_, kSetEvent, 0, reinterpret_cast<LPARAM>(handles.back()));
    }
    g_handled = 0;
    EXPECT_EQ(c.result, WaitHandlingMessages(handles.data(), static_cast<int>(handles.size()), c.waitMs));
    EXPECT_EQ(c.setByAHandler, g_handled) << "messages were left unhandled";
  }
}

TEST_F(WaitHandlingMessagesTest, RefusesMoreHandlesThanOneWaitTakes) {
  std::vector<HANDLE> handles;
  for (int i = 0; i <= kMaxWaitHandles; ++i) handles.push_back(NewEvent(true));
  EXPECT_FALSE(WaitHandlingMessages(handles.data(), static_cast<int>(handles.size()), 0));
  EXPECT_TRUE(WaitHandlingMessages(handles.data(), kMaxWaitHandles, 0));
}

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
