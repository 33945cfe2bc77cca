// Going back in one step: the entry that an install leaves in Windows' list
// of installed programs, read as the list reads it, and its command run as
// the list runs it; the restorer asks, closes the player of that folder,
// brings the old configuration back, keeps the scheme's, starts the player
// again and leaves nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "install_fixture.h"

namespace e2e {
namespace {

constexpr char kYes[] = "6";  // IDYES
constexpr char kNo[] = "7";   // IDNO

class Undo : public InstallTest {
 protected:
  // Every install registers its undo in the user's list of installed
  // programs: these tests start without the entries of earlier ones.
  void SetUp() override {
    InstallTest::SetUp();
    Probe({"forget"});
  }
  // The entry that the installs wrote: exactly one.
  static Record OnlyEntry() {
    std::vector<Record> entries = Probe({"entries"});
    EXPECT_EQ(entries.size(), 1u) << "entries in the list of installed programs";
    return entries.empty() ? Record() : entries[0];
  }
  // The restorer's Windows path, from the entry's icon ("<path>,0").
  static std::string RestorerOf(const Record& entry) {
    std::string icon = entry.count("DisplayIcon") ? entry.at("DisplayIcon") : "";
    return icon.size() > 2 ? icon.substr(0, icon.size() - 2) : icon;
  }
  // Runs the entry's command as the list does and answers the restorer's
  // boxes until it ends: the question with `answer`, any other with OK.
  static std::vector<Record> RunUninstall(const Record& entry, const char* answer) {
    std::vector<Record> started = Probe({"run", entry.at("UninstallString")});
    if (started.empty()) {
      ADD_FAILURE() << "the entry's command did not start";
      return {};
    }
    std::string restorer = RestorerOf(entry);
    std::string image = restorer.substr(restorer.rfind('\\') + 1);
    auto ended = [image] { return Probe({"processes", image}).empty(); };
    std::vector<Record> boxes =
        AnswerBoxesOf(started[0].at("pid"), ended, 4, [answer](const Record& box) {
          if (box.at("icon") == "question") Probe({"press", box.at("hwnd"), answer});
        });
    EXPECT_TRUE(WaitUntil(ended, ExitTimeoutMs(), 200)) << "the restorer did not end";
    return boxes;
  }
  // "2026年12月14日 18:05" from a kept folder's name (…-20261214-1805).
  static std::string WhenOf(const std::string& keptName) {
    size_t stamp = keptName.rfind('-', keptName.rfind('-') - 1) + 1;
    auto number = [&](size_t at, size_t count) { return std::to_string(std::stoi(keptName.substr(stamp + at, count))); };
    return keptName.substr(stamp, 4) + "年" + number(4, 2) + "月" + number(6, 2) + "日 " +
           keptName.substr(stamp + 9, 2) + ":" + keptName.substr(stamp + 11, 2);
  }
  std::string QuestionText(const std::string& target, const std::string& keptName) const {
    std::string where = WindowsTarget(target);
    return "要把foobar2000的配置恢复为安装Brisko之前的配置吗？\r\n\r\n播放器的配置文件夹：\r\n" + where +
           "\r\n\r\n原来的配置于" + WhenOf(keptName) + "被Brisko的配置替换，完整地保存在：\r\n" + where +
           "\\" + keptName +
           "\r\n\r\n恢复时会关闭使用这个文件夹的Foobar2000播放器，恢复后再启动它；Brisko的配置会完整地保留下来。";
  }
  // Installs Brisko over the old configuration of `target`; the name of
  // the folder that keeps it.
  std::string InstallBrisko(const std::string& target, const TreeState& before) {
    StartPlayer();
    ExpectSuccessKeeping(Install("brisko"), "Brisko", target, before);
    ExpectStartedAgain(*player_);
    std::vector<std::string> kept = NamesBeginning(target, "configuration.before-Brisko-");
    return kept.size() == 1 ? kept[0] : "";
  }
  // Brisko installed over an old configuration, as each test begins.
  struct Installed {
    std::string target;    // the profile folder (Unix path)
    std::string keptName;  // the folder that keeps the old configuration
    TreeState before;      // the old configuration
    TreeState scheme;      // the scheme's, as installed
    Record entry;          // the one entry in the list
  };
  Installed InstallOverAnOldConfiguration(bool perUser = false) {
    Installed installed;
    installed.target = PrepareTarget(perUser);
    installed.before = ReadTree(installed.target + "/configuration");
    installed.keptName = InstallBrisko(installed.target, installed.before);
    installed.scheme = ReadTree(installed.target + "/configuration");
    if (!installed.keptName.empty()) installed.entry = OnlyEntry();
    return installed;
  }
  // The outcome box of a restore that brought `before` back, and the folders
  // as it says: the old configuration, byte for byte, and the scheme's, kept
  // whole in the one folder it names.
  void ExpectRestored(const Record& box, const std::string& target, const TreeState& before,
                      const TreeState& scheme) {
    std::vector<std::string> keptNow = NamesBeginning(target, "configuration.before-restore-");
    ASSERT_EQ(keptNow.size(), 1u);
    std::string where = WindowsTarget(target);
    EXPECT_EQ(box.at("title"), "温馨提示");
    EXPECT_EQ(box.at("icon"), "information");
    EXPECT_EQ(box.at("text"),
              "foobar2000的配置已恢复为安装Brisko之前的配置：\r\n\r\n" + where +
                  "\\configuration\r\n\r\nBrisko的配置没有删除，它完整地保存在以下文件夹中：\r\n\r\n" +
                  where + "\\" + keptNow[0] +
                  "\r\n\r\n如需再次使用它，请关闭Foobar2000播放器，删除上面的configuration文件夹，"
                  "再把这个文件夹改名为configuration即可。");
    EXPECT_EQ(ReadTree(target + "/configuration"), before);
    EXPECT_EQ(ReadTree(target + "/" + keptNow[0]), scheme);
  }
  // Exactly one player runs from the player's folder, once the restorer has
  // started it again.
  void ExpectOnePlayerRunning() {
    std::vector<Record> running;
    WaitUntil(
        [&] {
          running = PlayersFrom(PlayerFolder() + "/foobar2000.exe");
          return !running.empty();
        },
        StartTimeoutMs(), 200);
    EXPECT_EQ(running.size(), 1u) << "players running from " << PlayerFolder();
  }
};

struct UndoCase {
  const char* name;
  bool perUser;
};
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class UndoOfEachTarget : public Undo, public testing::WithParamInterface<UndoCase> {};

TEST_P(UndoOfEachTarget, TheEntryBringsTheOldConfigurationBackInOneStep) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration(GetParam().perUser);
  ASSERT_FALSE(entry.empty());

  // The entry as the list reads it.
  std::string where = WindowsTarget(target);
  std::string restorer = RestorerOf(entry);
  EXPECT_EQ(entry.at("DisplayName"), "Brisko foobar2000配置 (" + where + ")");
  EXPECT_EQ(entry.at("InstallLocation"), where);
  EXPECT_EQ(entry.at("DisplayIcon"), restorer + ",0");
  EXPECT_EQ(entry.at("UninstallString"),
            "\"" + restorer + "\" --restore \"" + where + "\\" + keptName + "\"");
  EXPECT_EQ(entry.at("DisplayVersion"), "1.0");
  EXPECT_EQ(entry.at("InstallDate"), keptName.substr(keptName.size() - 13, 8));
  EXPECT_GT(std::stoul(entry.at("EstimatedSize")), 0ul);
  EXPECT_EQ(entry.at("NoModify"), "1");
  EXPECT_EQ(entry.at("NoRepair"), "1");
  EXPECT_TRUE(PathExists(UnixPath(restorer))) << restorer;
  EXPECT_EQ(ReadFile(UnixPath(restorer)), ReadFile(InstallerPath("brisko")))
      << "the restorer is not a copy of the installer";
  // No program in the profile folder but the player's own: the kept folder
  // and what is beside it stay as they were.
  for (const std::string& name : ListFolder(target)) {
    if (name == "foobar2000.exe") continue;
    EXPECT_FALSE(name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) << name;
  }

  std::vector<Record> boxes = RunUninstall(entry, kYes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].at("title"), "恢复Brisko之前的foobar2000配置");
  EXPECT_EQ(boxes[0].at("icon"), "question");
  EXPECT_EQ(boxes[0].at("text"), QuestionText(target, keptName));
  ExpectRestored(boxes[1], target, before, scheme);
  EXPECT_TRUE(NamesBeginning(target, "configuration.before-Brisko-").empty());
  EXPECT_EQ(ReadFile(target + "/outside.txt"), "beside the configuration");
  ExpectOnePlayerRunning();
  // Nothing is left for the user to remove.
  EXPECT_TRUE(Probe({"entries"}).empty()) << "the entry stays";
  EXPECT_TRUE(WaitUntil([&] { return !PathExists(UnixPath(restorer)); }, 40000, 250))
      << "the restorer stays: " << restorer;
  std::string restorers = UnixPath(restorer.substr(0, restorer.rfind('\\')));
  EXPECT_TRUE(WaitUntil([&] { return !PathExists(restorers); }, 5000, 250))
      << "the restorers' folder stays";
}

INSTANTIATE_TEST_SUITE_P(Targets, UndoOfEachTarget,
                         testing::Values(UndoCase{"Portable", false}, UndoCase{"PerUser", true}),
                         [](const testing::TestParamInfo<UndoCase>& info) { return info.param.name; });

// "No" changes nothing: the player runs on, the entry and the restorer stay.
TEST_F(Undo, NoChangesNothing) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration();
  ASSERT_FALSE(entry.empty());
  std::vector<Record> running = PlayersFrom(PlayerFolder() + "/foobar2000.exe");
  ASSERT_EQ(running.size(), 1u);

  std::vector<Record> boxes = RunUninstall(entry, kNo);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].at("icon"), "question");
  EXPECT_EQ(ReadTree(target + "/configuration"), scheme);
  EXPECT_EQ(ReadTree(target + "/" + keptName), before);
  EXPECT_TRUE(NamesBeginning(target, "configuration.before-restore-").empty());
  EXPECT_EQ(PlayersFrom(PlayerFolder() + "/foobar2000.exe"), running) << "the player was touched";
  EXPECT_EQ(Probe({"entries"}).size(), 1u) << "the entry went";
  EXPECT_TRUE(PathExists(UnixPath(RestorerOf(entry))));
}

// A kept folder that is gone (rotated out, or removed by the user): one
// "抱歉" names it, nothing changes, and the entry that can no longer work
// goes with its restorer.
TEST_F(Undo, AKeptFolderThatIsGoneIsToldAndItsEntryGoes) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration();
  ASSERT_FALSE(entry.empty());
  RemoveTree(target + "/" + keptName);
  std::vector<Record> running = PlayersFrom(PlayerFolder() + "/foobar2000.exe");

  std::vector<Record> boxes = RunUninstall(entry, kYes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].at("title"), "抱歉");
  EXPECT_EQ(boxes[0].at("icon"), "error");
  EXPECT_EQ(boxes[0].at("text"),
            "无法恢复原来的foobar2000配置，因为保存它的文件夹已经不存在：\r\n\r\n" +
                WindowsTarget(target) + "\\" + keptName +
                "\r\n\r\n它可能已被后来的安装自动删除（最多保留最近的3份），或已被手动删除。"
                "配置没有任何改动，“已安装的程序”列表中的这一项已被删除。");
  EXPECT_EQ(ReadTree(target + "/configuration"), scheme);
  EXPECT_EQ(PlayersFrom(PlayerFolder() + "/foobar2000.exe"), running) << "the player was touched";
  EXPECT_TRUE(Probe({"entries"}).empty()) << "the entry stays";
  EXPECT_TRUE(WaitUntil([&] { return !PathExists(UnixPath(RestorerOf(entry))); }, 40000, 250))
      << "the restorer stays";
}

// An install that replaced no configuration has nothing to undo: the
// earlier install's entry, which describes what is no longer installed,
// goes with its restorer, and none comes in its place.
TEST_F(Undo, AnInstallThatReplacedNothingLeavesNoEntry) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration();
  ASSERT_FALSE(entry.empty());
  EndEveryPlayer();
  RemoveTree(target + "/configuration");
  StartPlayer();
  ExpectSuccessBoxes(Install("tavisk"), "Tavisk");
  ExpectInstalled(target, "tavisk");
  EXPECT_TRUE(Probe({"entries"}).empty()) << "an entry stays";
  EXPECT_FALSE(PathExists(UnixPath(RestorerOf(entry)))) << "the earlier restorer stays";
}

// A rename that fails midway (another program holds the kept folder open):
// what was renamed is put back, one "抱歉" says so, the player that was
// closed runs again, and the entry and the restorer stay for another try.
TEST_F(Undo, ARenameThatFailsPutsEverythingBack) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration();
  ASSERT_FALSE(entry.empty());
  std::string kept = WindowsPath(target + "/" + keptName);
  std::string ready = root_ + "/held.ready";
  WineProcess holder(GetPaths().helpers + "/holdfile.exe",
                     {"--after", kept, "--hold", kept, "--ready", WindowsPath(ready)});
  ASSERT_TRUE(WaitUntil([&] { return PathExists(ready); }, StartTimeoutMs())) << "the folder is not held";

  std::vector<Record> boxes = RunUninstall(entry, kYes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].at("icon"), "question");
  EXPECT_EQ(boxes[1].at("title"), "抱歉");
  EXPECT_EQ(boxes[1].at("icon"), "error");
  EXPECT_EQ(boxes[1].at("text"),
            "未能恢复原来的foobar2000配置：保存原来配置的文件夹无法改名（可能正被其他程序使用）。"
            "配置没有任何改动。");
  holder.Kill();
  EXPECT_EQ(ReadTree(target + "/configuration"), scheme);
  EXPECT_EQ(ReadTree(target + "/" + keptName), before);
  EXPECT_TRUE(NamesBeginning(target, "configuration.before-restore-").empty());
  ExpectOnePlayerRunning();
  EXPECT_EQ(Probe({"entries"}).size(), 1u) << "the entry went";
  EXPECT_TRUE(PathExists(UnixPath(RestorerOf(entry)))) << "the restorer went";
}

// A restore into a folder that needs administrator rights goes through the
// elevated copy, as the install does. Under Wine there is no elevation: a
// probe does what the restorer does when it hands over (the handoff event,
// the claim, the private command line with the token and the kept folder)
// while an installer's window holds the single-instance mark. The copy takes
// over, holds and judges the player's folder, closes the player, restores
// and tells the outcome; the entry and the restorer are the desktop user's,
// and only its starter lets them go.
TEST_F(Undo, TheElevatedCopyRestoresAsItsStarterStartsIt) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration();
  ASSERT_FALSE(entry.empty());
  std::string where = WindowsTarget(target);

  run_ = std::make_unique<InstallerRun>("tavisk");
  ASSERT_TRUE(run_->WaitForWindow()) << "the installer that holds the mark showed no window";
  std::string starterText;
  int starterResult = -1;
  std::atomic<bool> starterEnded{false};
  std::thread starter([&] {
    starterText = ProbeText({"handoff", RestorerOf(entry), where + "\\" + keptName, "--elevated-restore"},
                            &starterResult);
    starterEnded = true;
  });
  std::vector<Record> boxes = AnswerBoxesOf("", [&] { return starterEnded.load(); }, 3, {});
  starter.join();
  ASSERT_EQ(starterResult, 0) << starterText;
  std::vector<Record> ending = Records(starterText);
  ASSERT_EQ(ending.size(), 1u) << starterText;
  EXPECT_EQ(ending[0].at("handedover"), "1") << "the copy did not take over";
  EXPECT_EQ(ending[0].at("exit"), "0");
  ASSERT_EQ(boxes.size(), 1u);
  ExpectRestored(boxes[0], target, before, scheme);
  // The copy closed the player and started none: its starter does.
  EXPECT_TRUE(PlayersFrom(PlayerFolder() + "/foobar2000.exe").empty()) << "a player runs";
  EXPECT_EQ(Probe({"entries"}).size(), 1u) << "the copy touched the user's entry";
  EXPECT_TRUE(PathExists(UnixPath(RestorerOf(entry))));
  run_->Activate();
  PressKeys("Escape");
  EXPECT_TRUE(run_->WaitExit().has_value()) << "the installer that held the mark did not end";
}

}  // namespace
}  // namespace e2e
