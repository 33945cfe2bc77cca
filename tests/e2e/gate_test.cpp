// What happens before the window appears: no player, or another installer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "scenario.h"

namespace e2e {
namespace {

// Starts installers under Wine and checks which of them get as far as a window: one that finds a
// matching player and no other installer must, while the rest show a message box and, once it is
// answered, end with code 0. Each test keeps its programs in the fixture's player_, first_ and
// second_, so TearDown can release them even after a failed assertion. Boxes and windows are
// looked up on the whole screen, not per installer, so nothing may be left over from an earlier
// start.
const char kRefusal[] =
    "您好，此安装程序需要您先启动Foobar2000媒体播放器后才可运行。"
    "请先启动Foobar2000播放器后在运行本安装向导。";

class GateTest : public testing::Test {
 protected:
  void SetUp() override { RemoveTree(PerUserFolder()); }
  void TearDown() override {
    first_.reset();
    second_.reset();
    player_.reset();
    RemoveTree(GetPaths().scratch + "/gate-player");
  }
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
  void StartPlayer(const std::string& imageName = "foobar2000.exe") {
    player_ = std::make_unique<Player>(GetPaths().scratch + "/gate-player", imageName);
    ASSERT_TRUE(player_->Running());
  }
  // The box that `run` shows, with no more installer windows than allowed
  // on the screen meanwhile. A start of it that Wine ended before it ran is
  // made again; one that ended without a box is told with how it ended.
  std::optional<Record> BoxWithoutInstallerWindow(InstallerRun& run, size_t allowedWindows) {
    std::optional<Record> box;
    bool windowSeen = false;
    WaitUntil(
        [&] {
          // One probe supplies both the window count and the box, so the two describe the same
          // moment.
          std::vector<Record> all = Probe({"windows"});
          size_t installers = 0;
          for (const Record& r : all) {
            if (r.at("class") == kInstallerClass) ++installers;
            // #32770 is the Win32 dialog class; a dialog without a text field is passed over.
            if (r.at("class") == "#32770" && r.count("text")) box = r;
          }
          // Stays set once true, so a window that has gone by the next poll still counts. With 1
          // allowed, the first installer's own window passes and a second one trips it.
          if (installers > allowedWindows) windowSeen = true;
          // An open box ends the wait first; only without one is the installer asked whether it
          // has ended.
          return box || run.EndedForGood();
        },
        StartTimeoutMs(), 100);
    EXPECT_FALSE(windowSeen) << "an installer window was shown before the message";
    if (!box) std::fprintf(stderr, "no box came; the installer: %s\n", run.Ending().c_str());
    return box;
  }

  std::unique_ptr<Player> player_;
  std::unique_ptr<InstallerRun> first_, second_;
};

class RefusalOfEachScheme : public GateTest, public testing::WithParamInterface<const char*> {};

TEST_P(RefusalOfEachScheme, WithoutAPlayerTheRefusalIsShownAndNoWindowEver) {
  first_ = std::make_unique<InstallerRun>(GetParam());
  std::optional<Record> box = BoxWithoutInstallerWindow(*first_, 0);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->at("title"), "温馨提示");
  EXPECT_EQ(box->at("text"), kRefusal);
  // Id 1 is IDOK, and this is the only button.
  EXPECT_EQ(box->at("buttons"), "1:" + OkButtonText());
  EXPECT_EQ(box->at("icon"), "information");
  PressOk(*box);
  std::optional<int> code = first_->WaitExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(VisibleWindows(kInstallerClass).empty());
  // No player was closed, so none was started.
  EXPECT_TRUE(PlayerProcesses().empty());
}

INSTANTIATE_TEST_SUITE_P(Schemes, RefusalOfEachScheme, testing::ValuesIn(kSchemeFolders),
                         FolderParamName);

// The window can only come if the player's image name is compared without regard to case.
TEST_F(GateTest, APlayerNamedInCapitalsCounts) {
  StartPlayer("FooBar2000.EXE");
  first_ = std::make_unique<InstallerRun>("tavisk");
  EXPECT_TRUE(first_->WaitForWindow());
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(GateTest, OnlyTheExactImageNameCounts) {
  // One name begins with the right name and the other ends with it, so a prefix, suffix or
  // substring match would let one of them through.
  for (const char* name : {"foobar2000.exe.old", "myfoobar2000.exe"}) {
    SCOPED_TRACE(name);
    StartPlayer(name);
    first_ = std::make_unique<InstallerRun>("brisko");
    std::optional<Record> box = WaitForMessageBox(StartTimeoutMs());
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->at("text"), kRefusal);
    EXPECT_EQ(box->at("icon"), "information");
    PressOk(*box);
    EXPECT_EQ(first_->WaitExit(), 0);
    // Assigning a new player would release the old one only after the new one was built; the reset
    // ends it first.
    player_.reset();
  }
}

// A second installer, of the same scheme or another, names itself and steps
// aside; the first one's window comes back to the front.
struct SecondCase {
  const char* name;
  const char* first;
  const char* second;
  const char* message;
  bool raisesFirst;  // the lookup finds the first only under the same file name
};

// GoogleTest calls this to print the parameter, in place of its raw bytes.
void PrintTo(const SecondCase& c, std::ostream* os) { *os << c.name; }

class SecondInstaller : public GateTest, public testing::WithParamInterface<SecondCase> {};

TEST_P(SecondInstaller, ShowsItsOwnNameAndEnds) {
  const SecondCase& c = GetParam();
  StartPlayer();
  first_ = std::make_unique<InstallerRun>(c.first);
  ASSERT_TRUE(first_->WaitForWindow());
  // Minimized first, so that being brought back shows as iconic going from 1 to 0.
  Probe({"show", first_->Hwnd(), "6"});  // SW_MINIMIZE
  ASSERT_TRUE(WaitUntil([&] { return first_->Refresh()["iconic"] == "1"; }, 5000));

  second_ = std::make_unique<InstallerRun>(c.second);
  std::optional<Record> box = BoxWithoutInstallerWindow(*second_, 1);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->at("title"), "友情提醒:");
  EXPECT_EQ(box->at("text"), c.message);
  EXPECT_EQ(box->at("buttons"), "1:" + OkButtonText());
  EXPECT_EQ(box->at("icon"), "none");
  PressOk(*box);
  std::optional<int> code = second_->WaitExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);

  EXPECT_TRUE(first_->Running());
  if (c.raisesFirst) {
    EXPECT_TRUE(WaitUntil([&] { return first_->Refresh()["iconic"] == "0"; }, 5000))
        << "the first installer's window was not restored";
    Record first = first_->Refresh();
    EXPECT_EQ(first["visible"], "1");
    // Raised, but not left pinned above other windows.
    EXPECT_EQ(first["topmost"], "0");
  } else {
    // Read without waiting: the second installer has already ended, so it can no longer raise
    // anything.
    EXPECT_EQ(first_->Refresh()["iconic"], "1");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SecondInstaller,
    testing::Values(
        SecondCase{"BriskoTwice", "brisko", "brisko",
                   "您已运行Briskofoobar2000配置安装器，请勿重复运行。", true},
        SecondCase{"OstaluTwice", "ostalu", "ostalu",
                   "您已运行小Ostalu-foobar2000配置安装器，请勿重复运行。", true},
        SecondCase{"MiravelTwice", "miravel", "miravel",
                   "您已运行Miravelfoobar2000配置安装器，请勿重复运行。", true},
        SecondCase{"TaviskTwice", "tavisk", "tavisk",
                   "您已运行Taviskfoobar2000配置安装器，请勿重复运行。", true},
        SecondCase{"OstaluBesideBrisko", "brisko", "ostalu",
                   "您已运行小Ostalu-foobar2000配置安装器，请勿重复运行。", false}),
    [](const testing::TestParamInfo<SecondCase>& info) { return std::string(info.param.name); });

// Either installer may win, so the box's text, which names the loser's scheme, is not compared.
TEST_F(GateTest, TwoInstallersStartedTogetherLetExactlyOneThrough) {
  StartPlayer();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    first_ = std::make_unique<InstallerRun>("brisko");
    second_ = std::make_unique<InstallerRun>("tavisk");
    std::optional<Record> box = WaitForMessageBox(StartTimeoutMs());
    ASSERT_TRUE(box.has_value()) << "both installers passed the guard";
    EXPECT_EQ(box->at("title"), "友情提醒:");
    EXPECT_EQ(box->at("icon"), "none");
    // The winner's window may come later than the loser's box.
    EXPECT_TRUE(WaitUntil([] { return VisibleWindows(kInstallerClass).size() == 1; }, 10000));
    PressOk(*box);
    bool oneEnded = WaitUntil([&] { return !first_->Running() || !second_->Running(); }, 10000);
    EXPECT_TRUE(oneEnded);
    // The wait above also holds if both have ended; this rules that out.
    EXPECT_NE(first_->Running(), second_->Running()) << "exactly one goes on";
    EXPECT_EQ(VisibleWindows(kInstallerClass).size(), 1u);
    // The winner still runs here and would turn away both installers of the next round.
    first_.reset();
    second_.reset();
  }
}

TEST_F(GateTest, TheMarkEndsWithTheInstallerThatHeldIt) {
  StartPlayer();
  first_ = std::make_unique<InstallerRun>("brisko");
  ASSERT_TRUE(first_->WaitForWindow());
  EXPECT_EQ(Probe({"event", "foobar2000_配置安装器"})[0].at("exists"), "1");
  // PressKeys reaches whichever window has the focus, so the installer must have it before Escape
  // is sent.
  first_->Activate();
  PressKeys("Escape");
  ASSERT_EQ(first_->WaitExit(), 0);
  EXPECT_EQ(Probe({"event", "foobar2000_配置安装器"})[0].at("exists"), "0");
  // Another scheme is started here, as the mark is shared between schemes.
  second_ = std::make_unique<InstallerRun>("ostalu");
  EXPECT_TRUE(second_->WaitForWindow());
  EXPECT_TRUE(MessageBoxes().empty());
}

}  // namespace
}  // namespace e2e
