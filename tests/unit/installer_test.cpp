// The installer's decisions that need no window: which folder a running
// portable player makes the target, whether the player is gone, and how the
// old configuration comes back when a new file is held open.
#include <gtest/gtest.h>
#include <string.h>

#include <thread>

#include "installer/configuration_backup.h"
#include "installer/player_folder.h"
#include "installer/player_shutdown.h"
#include "support/files.h"
#include "support/scratch.h"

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

const ProcessEndSteps kSteps = {Find, Open, Terminate, WaitGone, Close, AnyRunning};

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

}  // namespace
