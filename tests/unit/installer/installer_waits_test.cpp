// The real waits under the installer's decisions, which the decision tests
// replace with fakes: waiting for the player to be gone, waiting for the
// elevated copy to take over, and setting a folder aside while another
// program holds it for a moment. Each must answer "done" only when it is.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/process/process.h"
#include "installer/elevation/elevation_handoff.h"
#include "installer/install/configuration_backup.h"
#include "support/files.h"
#include "support/helper_copies.h"
#include "support/scratch.h"
#include "support/wait.h"

namespace {

// A wait long enough for anything that is already so to be seen, and short
// enough for a wait that runs out to cost little.
constexpr uint32_t kShortWaitMs = 200;

// Two copies of the stand-in player: one keeps running, the other has
// ended by the time the test looks.
class RunningAndEnded {
 public:
  RunningAndEnded() {
    running_ = copies_.StartPlayer("running.exe", "--no-window", &runningHandle_);
    ended_ = copies_.StartPlayer("ended.exe", "--no-window", &endedHandle_);
    if (endedHandle_) {
      TerminateProcess(endedHandle_, 0);
      WaitForSingleObject(endedHandle_, kHangGuardMs);
    }
  }
  bool Started() const {
    return running_ && ended_ && WaitForSingleObject(runningHandle_, 0) == WAIT_TIMEOUT &&
           WaitForSingleObject(endedHandle_, 0) == WAIT_OBJECT_0;
  }
  DWORD RunningId() const { return running_; }
  HANDLE Running() const { return runningHandle_; }
  HANDLE Ended() const { return endedHandle_; }

 private:
  HelperCopies copies_;
  DWORD running_ = 0, ended_ = 0;
  HANDLE runningHandle_ = nullptr, endedHandle_ = nullptr;
};

// Runs `act` on a thread of its own after `delayMs`, and waits for it when
// the object goes.
class Later {
 public:
  template <typename Act>
  Later(DWORD delayMs, Act act) : thread_([delayMs, act] {
      Sleep(delayMs);
      act();
    }) {}
  ~Later() { thread_.join(); }

 private:
  std::thread thread_;
};

// The running process through the steps' own open, so that its handle has
// whatever access the wait needs; the ended one through its start's handle,
// since the open step may refuse a process that has gone.
TEST(SystemProcessEndSteps, WaitGoneIsTrueOnlyOnceTheProcessHasExited) {
  RunningAndEnded players;
  ASSERT_TRUE(players.Started());
  const ProcessEndSteps& steps = SystemProcessEndSteps();
  HANDLE running = steps.open(players.RunningId());
  ASSERT_NE(running, nullptr);
  struct Case {
    const char* what;
    HANDLE process;
    uint32_t waitMs;
    bool gone;
  } cases[] = {
      {"running, not waited for", running, 0, false},
      {"running, the wait runs out", running, kShortWaitMs, false},
      {"ended, not waited for", players.Ended(), 0, true},
      {"ended, waited for", players.Ended(), kShortWaitMs, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(steps.waitGone(c.process, c.waitMs), c.gone);
  }
  {
    Later end(kShortWaitMs, [&] { TerminateProcess(players.Running(), 0); });
    EXPECT_TRUE(steps.waitGone(running, kHangGuardMs)) << "ended during the wait";
  }
  EXPECT_TRUE(steps.waitGone(running, 0)) << "ended before the wait";
  steps.close(running);
}

// The handoff is made when the elevated copy sets the event; the copy may
// end right after that. A copy that ends without setting it took nothing
// over, and neither did one that is still silent when the wait runs out.
TEST(SystemElevationSteps, WaitForHandoffIsTrueOnlyWhenTheEventWasSet) {
  RunningAndEnded copies;
  ASSERT_TRUE(copies.Started());
  struct Case {
    const char* what;
    bool set;     // the handoff event
    bool ended;   // the elevated copy
    uint32_t waitMs;
    bool handedOver;
  } cases[] = {
      {"set, the copy runs on", true, false, kShortWaitMs, true},
      {"set, and the copy has ended", true, true, kShortWaitMs, true},
      {"set, not waited for", true, false, 0, true},
      {"not set, the copy has ended", false, true, kShortWaitMs, false},
      {"not set, the copy has ended, not waited for", false, true, 0, false},
      {"not set, the wait runs out", false, false, kShortWaitMs, false},
      {"not set, not waited for", false, false, 0, false},
  };
  const ElevationSteps& steps = SystemElevationSteps();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE handoff = CreateEventA(nullptr, TRUE, c.set, nullptr);
    ASSERT_NE(handoff, nullptr);
    EXPECT_EQ(steps.waitForHandoff(handoff, c.ended ? copies.Ended() : copies.Running(), c.waitMs),
              c.handedOver);
    CloseHandle(handoff);
  }
  // Set while the wait runs, by a copy that keeps running.
  HANDLE handoff = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(handoff, nullptr);
  {
    Later set(kShortWaitMs, [handoff] { SetEvent(handoff); });
    EXPECT_TRUE(steps.waitForHandoff(handoff, copies.Running(), kHangGuardMs));
  }
  CloseHandle(handoff);
}

// The folder itself open without shared deletion, as a scanner may hold a
// folder for a moment: Windows refuses to move it until the handle is
// closed, and setting it aside waits for that.
TEST(ConfigurationBackup, SetAsideWaitsForAFolderHeldForAMoment) {
  ScratchFolder scratch;
  const std::string folder = scratch / "configuration";
  ASSERT_TRUE(EnsureFolder(folder));
  ASSERT_TRUE(MakeFile(folder + "\\old.cfg", "the old settings"));
  HANDLE held = CreateFileA(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string probe = scratch / "moved";
  ASSERT_FALSE(MoveFileA(folder.c_str(), probe.c_str())) << "the held folder could be moved";
  ConfigurationBackup backup;
  {
    Later release(1000, [held] { CloseHandle(held); });
    EXPECT_TRUE(backup.SetAside(folder.c_str()));
  }
  // The original is aside, beside the folder, whatever its name.
  std::vector<std::string> aside;
  for (const std::string& name : ListFolder(scratch.Path())) {
    if (name != "configuration") aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadWholeFile(scratch / aside[0] + "\\old.cfg"), "the old settings");
  EXPECT_FALSE(Exists(folder + "\\old.cfg"));
  EXPECT_STREQ(backup.Restore().Str(), "");
  EXPECT_EQ(ReadWholeFile(folder + "\\old.cfg"), "the old settings");
  EXPECT_EQ(ListFolder(scratch.Path()), std::vector<std::string>{"configuration"});
}

}  // namespace
