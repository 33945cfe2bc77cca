// Going back in one step: the entry that an install leaves in Windows' list
// of installed programs, read as the list reads it, and its command run as
// the list runs it; the restorer asks, closes the player of that folder,
// brings the old configuration back, keeps the scheme's, starts the player
// again and leaves nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <map>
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
  static std::string ImageName(const std::string& windowsPath) {
    return windowsPath.substr(windowsPath.rfind('\\') + 1);
  }
  // Starts the command line as Windows' list of installed programs starts an
  // entry's command, and answers the boxes of the program it started until
  // no process of `image` (its image name) runs: the question with
  // `answer`, any other with OK.
  static std::vector<Record> RunCommandLine(const std::string& line, const std::string& image,
                                            const char* answer) {
    std::vector<Record> started = Probe({"run", line});
    if (started.empty()) {
      ADD_FAILURE() << "the command line did not start: " << line;
      return {};
    }
    auto ended = [image] { return Probe({"processes", image}).empty(); };
    std::vector<Record> boxes =
        AnswerBoxesOf(started[0].at("pid"), ended, 4, [answer](const Record& box) {
          if (box.at("icon") == "question") Probe({"press", box.at("hwnd"), answer});
        });
    EXPECT_TRUE(WaitUntil(ended, ExitTimeoutMs(), 200)) << image << " did not end";
    return boxes;
  }
  // Runs the entry's command as the list does.
  static std::vector<Record> RunUninstall(const Record& entry, const char* answer) {
    return RunCommandLine(entry.at("UninstallString"), ImageName(RestorerOf(entry)), answer);
  }
  // Exactly one box: "抱歉", the error icon, `text`.
  static void ExpectOneSorryBox(const std::vector<Record>& boxes, const std::string& text) {
    std::string seen;
    for (const Record& box : boxes) seen += "\n[" + box.at("title") + "] " + box.at("text");
    ASSERT_EQ(boxes.size(), 1u) << "boxes:" << seen;
    EXPECT_EQ(boxes[0].at("title"), "抱歉");
    EXPECT_EQ(boxes[0].at("icon"), "error");
    EXPECT_EQ(boxes[0].at("text"), text);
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
  // Nothing was renamed, and the undo waits for another try: the scheme's
  // configuration, the kept folder, the entry as it was and its restorer.
  void ExpectUndoStillThere(const Installed& installed) {
    EXPECT_EQ(ReadTree(installed.target + "/configuration"), installed.scheme);
    EXPECT_EQ(ReadTree(installed.target + "/" + installed.keptName), installed.before);
    EXPECT_TRUE(NamesBeginning(installed.target, "configuration.before-restore-").empty());
    EXPECT_EQ(Probe({"entries"}), std::vector<Record>{installed.entry}) << "the entry went or changed";
    EXPECT_TRUE(PathExists(UnixPath(RestorerOf(installed.entry)))) << "the restorer went";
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
  // The one player that runs from the player's folder before a restore.
  std::string RunningPlayerPid() {
    std::vector<Record> running = PlayersFrom(PlayerFolder() + "/foobar2000.exe");
    EXPECT_EQ(running.size(), 1u) << "players running from " << PlayerFolder();
    return running.size() == 1 ? running[0].at("pid") : "";
  }
  // Exactly one player runs from the player's folder, once the restorer has
  // started it again: not `closed` (the process id of the one that ran
  // during the restore, which the restorer closed), but another.
  void ExpectOnePlayerRunning(const std::string& closed) {
    std::vector<Record> running;
    WaitUntil(
        [&] {
          running = PlayersFrom(PlayerFolder() + "/foobar2000.exe");
          return !running.empty();
        },
        StartTimeoutMs(), 200);
    ASSERT_EQ(running.size(), 1u) << "players running from " << PlayerFolder();
    EXPECT_NE(running[0].at("pid"), closed) << "the player that ran during the restore still runs";
  }

  // An installer's window holds the single-instance mark, as when the
  // restorer hands its work over, so that the elevated copy can take it.
  void HoldTheInstanceMark() {
    run_ = std::make_unique<InstallerRun>("tavisk");
    ASSERT_TRUE(run_->WaitForWindow()) << "the installer that holds the mark showed no window";
  }
  void ReleaseTheInstanceMark() {
    run_->Activate();
    PressKeys("Escape");
    EXPECT_TRUE(run_->WaitExit().has_value()) << "the installer that held the mark did not end";
  }
  // Under Wine there is no elevation: a probe does what the restorer does
  // when it hands over (the handoff event, the claim, the private command
  // line with the token and `kept`) and starts `program` so. The starter's
  // record (handedover=, exit=) and the boxes shown meanwhile, each answered
  // with OK.
  struct Handover {
    Record ending;
    std::vector<Record> boxes;
  };
  static Handover HandOverRestore(const std::string& program, const std::string& kept) {
    Handover handover;
    std::string text;
    int result = -1;
    std::atomic<bool> ended{false};
    std::thread starter([&] {
      text = ProbeText({"handoff", program, kept, "--elevated-restore"}, &result);
      ended = true;
    });
    handover.boxes = AnswerBoxesOf("", [&] { return ended.load(); }, 3, {});
    starter.join();
    EXPECT_EQ(result, 0) << text;
    std::vector<Record> ending = Records(text);
    EXPECT_EQ(ending.size(), 1u) << text;
    if (ending.size() == 1) handover.ending = ending[0];
    return handover;
  }
};

// A drive letter that leads to a folder, as a removable drive does while it
// is connected: the prefix's link for the letter, which the programs started
// after a change see. Disconnected when it goes.
class Drive {
 public:
  Drive(char letter, const std::string& folder)
      : link_(GetPaths().prefix + "/dosdevices/" + std::string(1, letter) + ":"), folder_(folder) {}
  ~Drive() { Disconnect(); }
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;
  // False when the letter is taken.
  bool Connect() {
    connected_ = symlink(folder_.c_str(), link_.c_str()) == 0;
    return connected_;
  }
  void Disconnect() {
    if (connected_) unlink(link_.c_str());
    connected_ = false;
  }

 private:
  std::string link_;
  std::string folder_;
  bool connected_ = false;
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

  std::string closed = RunningPlayerPid();
  std::vector<Record> boxes = RunUninstall(entry, kYes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].at("title"), "恢复Brisko之前的foobar2000配置");
  EXPECT_EQ(boxes[0].at("icon"), "question");
  EXPECT_EQ(boxes[0].at("text"), QuestionText(target, keptName));
  ExpectRestored(boxes[1], target, before, scheme);
  EXPECT_TRUE(NamesBeginning(target, "configuration.before-Brisko-").empty());
  EXPECT_EQ(ReadFile(target + "/outside.txt"), "beside the configuration");
  ExpectOnePlayerRunning(closed);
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
  Installed installed = InstallOverAnOldConfiguration();
  ASSERT_FALSE(installed.entry.empty());
  std::vector<Record> running = PlayersFrom(PlayerFolder() + "/foobar2000.exe");
  ASSERT_EQ(running.size(), 1u);

  std::vector<Record> boxes = RunUninstall(installed.entry, kNo);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].at("icon"), "question");
  ExpectUndoStillThere(installed);
  EXPECT_EQ(PlayersFrom(PlayerFolder() + "/foobar2000.exe"), running) << "the player was touched";
}

// A kept folder that is gone (rotated out, or removed by the user) while
// the profile folder is there: one "抱歉" names it, nothing changes, and the
// entry that can no longer work goes with its restorer.
TEST_F(Undo, AKeptFolderThatIsGoneIsToldAndItsEntryGoes) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration();
  ASSERT_FALSE(entry.empty());
  RemoveTree(target + "/" + keptName);
  std::vector<Record> running = PlayersFrom(PlayerFolder() + "/foobar2000.exe");

  ExpectOneSorryBox(RunUninstall(entry, kYes),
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

// A portable player on a drive that is not connected when its entry is
// removed (a USB stick, a network drive): its kept folder cannot be reached,
// which does not make it gone. One "抱歉" names it as the entry does and
// asks for the drive; nothing changes, and the entry and the restorer stay.
// With the drive back, the same entry restores.
TEST_F(Undo, AKeptFolderOnADriveThatIsNotConnectedWaitsForTheDrive) {
  Drive drive('u', root_);
  ASSERT_TRUE(drive.Connect()) << "the prefix has a drive U: already";
  playerWindowsFolder_ = "U:\\" + playerName_;
  Installed installed = InstallOverAnOldConfiguration();
  ASSERT_FALSE(installed.entry.empty());
  const std::string kept = playerWindowsFolder_ + "\\" + installed.keptName;
  ASSERT_EQ(installed.entry.at("UninstallString"),
            "\"" + RestorerOf(installed.entry) + "\" --restore \"" + kept + "\"");
  EndEveryPlayer();
  drive.Disconnect();

  ExpectOneSorryBox(RunUninstall(installed.entry, kYes),
                    "无法恢复原来的foobar2000配置，因为现在无法访问保存它的文件夹：\r\n\r\n" + kept +
                        "\r\n\r\n它所在的驱动器（例如U盘、移动硬盘或网络驱动器）可能没有连接。"
                        "请连接后再从“已安装的程序”列表中卸载这一项。配置没有任何改动。");
  ExpectUndoStillThere(installed);

  ASSERT_TRUE(drive.Connect());
  std::vector<Record> boxes = RunUninstall(installed.entry, kYes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].at("icon"), "question");
  EXPECT_EQ(boxes[0].at("text"), QuestionText(installed.target, installed.keptName));
  ExpectRestored(boxes[1], installed.target, installed.before, installed.scheme);
  EXPECT_TRUE(Probe({"entries"}).empty()) << "the entry stays";
}

// The restorer acts on one kept folder only, named by its own full path and
// nothing else: any other command line is refused before anything is asked,
// in one "抱歉"; nothing is renamed, the player runs on, and the entry and
// the restorer stay. A decoy outside the player's folder, laid out as a
// profile with a kept folder, stays as it is.
TEST_F(Undo, ACommandLineThatIsNotOneKeptFolderByItsFullPathIsRefused) {
  Installed installed = InstallOverAnOldConfiguration();
  ASSERT_FALSE(installed.entry.empty());
  const std::string decoy = root_ + "/decoy";
  const std::string decoyKept = "configuration.before-Brisko-20240101-1200";
  MakeDirs(decoy + "/configuration");
  WriteFile(decoy + "/configuration/Core.cfg", "the decoy's settings");
  MakeDirs(decoy + "/" + decoyKept);
  WriteFile(decoy + "/" + decoyKept + "/Core.cfg", "the decoy's kept settings");
  const TreeState decoyBefore = ReadTree(decoy);
  const std::vector<Record> running = PlayersFrom(PlayerFolder() + "/foobar2000.exe");
  ASSERT_EQ(running.size(), 1u);

  const std::string where = WindowsTarget(installed.target);
  const std::string kept = where + "\\" + installed.keptName;
  const struct {
    const char* what;
    std::string arguments;
  } cases[] = {
      {"a .. level that leaves the kept folder",
       "--restore \"" + kept + "\\..\\..\\decoy\\" + decoyKept + "\""},
      {"a . level", "--restore \"" + where + "\\.\\" + installed.keptName + "\""},
      {"a forward slash", "--restore \"" + where + "/" + installed.keptName + "\""},
      {"a level ending in a dot", "--restore \"" + where + ".\\" + installed.keptName + "\""},
      {"a level ending in a space", "--restore \"" + where + " \\" + installed.keptName + "\""},
      {"two quoted paths", "--restore \"" + WindowsPath(decoy) + "\\" + decoyKept + "\" \"" + kept + "\""},
      {"text after the path", "--restore \"" + kept + "\" x"},
      {"a relative path", "--restore \"" + installed.keptName + "\""},
  };
  const std::string restorer = RestorerOf(installed.entry);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A restorer that asks has not refused: "No" keeps the next cases
    // meaningful.
    ExpectOneSorryBox(RunCommandLine("\"" + restorer + "\" " + c.arguments, ImageName(restorer), kNo),
                      "未能恢复原来的foobar2000配置：这不是安装程序保存的配置文件夹。配置没有任何改动。");
    ExpectUndoStillThere(installed);
    EXPECT_EQ(ReadTree(decoy), decoyBefore);
    EXPECT_EQ(PlayersFrom(PlayerFolder() + "/foobar2000.exe"), running) << "the player was touched";
  }
}

// An installer that the user downloaded and started with the entry's
// switch restores as the restorer does, but it is no restorer: it never
// removes itself. Whatever removal a restorer starts has started by the time
// it ends, and once no command processor runs any more the downloaded file
// is there, byte for byte, and alone in its folder.
TEST_F(Undo, ADownloadedInstallerThatRestoresKeepsItself) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration();
  ASSERT_FALSE(entry.empty());
  const std::string downloads = root_ + "/Downloads";
  const std::string downloaded = downloads + "/brisko-installer.exe";
  MakeDirs(downloads);
  CopyFile(InstallerPath("brisko"), downloaded);

  std::vector<Record> boxes =
      RunCommandLine("\"" + WindowsPath(downloaded) + "\" --restore \"" + WindowsTarget(target) + "\\" +
                         keptName + "\"",
                     "brisko-installer.exe", kYes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].at("icon"), "question");
  ExpectRestored(boxes[1], target, before, scheme);
  EXPECT_TRUE(Probe({"entries"}).empty()) << "the entry stays";
  EXPECT_TRUE(WaitUntil([] { return Probe({"processes", "cmd.exe"}).empty(); }, 40000, 250))
      << "a command processor still runs";
  EXPECT_EQ(ListFolder(downloads), std::vector<std::string>{"brisko-installer.exe"});
  EXPECT_EQ(ReadFile(downloaded), ReadFile(InstallerPath("brisko"))) << "the downloaded installer changed";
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
  Installed installed = InstallOverAnOldConfiguration();
  ASSERT_FALSE(installed.entry.empty());
  std::string kept = WindowsPath(installed.target + "/" + installed.keptName);
  std::string ready = root_ + "/held.ready";
  WineProcess holder(GetPaths().helpers + "/holdfile.exe",
                     {"--after", kept, "--hold", kept, "--ready", WindowsPath(ready)});
  ASSERT_TRUE(WaitUntil([&] { return PathExists(ready); }, StartTimeoutMs())) << "the folder is not held";
  std::string closed = RunningPlayerPid();

  std::vector<Record> boxes = RunUninstall(installed.entry, kYes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].at("icon"), "question");
  ExpectOneSorryBox({boxes[1]},
                    "未能恢复原来的foobar2000配置：保存原来配置的文件夹无法改名（可能正被其他程序使用）。"
                    "配置没有任何改动。");
  holder.Kill();
  ExpectUndoStillThere(installed);
  ExpectOnePlayerRunning(closed);
}

// The restorer goes once it has ended, by a name of its own: a new restorer
// that an install into the folder writes meanwhile, at the same name, stays
// while the command processor that removes the old one tries and after it.
TEST_F(Undo, ARestorerWrittenWhileTheEndedOneGoesStays) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration();
  ASSERT_FALSE(entry.empty());
  const std::string restorer = UnixPath(RestorerOf(entry));
  const std::string restorers = restorer.substr(0, restorer.rfind('/'));
  std::vector<Record> boxes = RunUninstall(entry, kYes);
  ASSERT_EQ(boxes.size(), 2u);
  ExpectRestored(boxes[1], target, before, scheme);

  MakeDirs(restorers);
  WriteFile(restorer, "a newer restorer");
  auto anEndedOneIsThere = [&] {
    for (const std::string& name : ListFolder(restorers)) {
      if (name.find(".ending-") != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(WaitUntil([&] { return !anEndedOneIsThere(); }, 40000, 250)) << "the ended restorer stays";
  EXPECT_TRUE(WaitUntil([] { return Probe({"processes", "cmd.exe"}).empty(); }, 40000, 250))
      << "a command processor still runs";
  EXPECT_EQ(ReadFile(restorer), "a newer restorer");
}

// A restore into a folder that needs administrator rights goes through the
// elevated copy, as the install does (HandOverRestore plays the restorer's
// part, while an installer's window holds the single-instance mark). The
// copy takes over, holds and judges the player's folder, closes the player,
// restores and tells the outcome; the entry and the restorer are the
// desktop user's, and only its starter lets them go.
TEST_F(Undo, TheElevatedCopyRestoresAsItsStarterStartsIt) {
  auto [target, keptName, before, scheme, entry] = InstallOverAnOldConfiguration();
  ASSERT_FALSE(entry.empty());

  ASSERT_NO_FATAL_FAILURE(HoldTheInstanceMark());
  Handover handover = HandOverRestore(RestorerOf(entry), WindowsTarget(target) + "\\" + keptName);
  EXPECT_EQ(handover.ending["handedover"], "1") << "the copy did not take over";
  EXPECT_EQ(handover.ending["exit"], "0");
  ASSERT_EQ(handover.boxes.size(), 1u);
  ExpectRestored(handover.boxes[0], target, before, scheme);
  // The copy closed the player and started none: its starter does.
  EXPECT_TRUE(PlayersFrom(PlayerFolder() + "/foobar2000.exe").empty()) << "a player runs";
  EXPECT_EQ(Probe({"entries"}).size(), 1u) << "the copy touched the user's entry";
  EXPECT_TRUE(PathExists(UnixPath(RestorerOf(entry))));
  ReleaseTheInstanceMark();
}

// The elevated copy restores only a kept folder that lies, itself and by
// its full path, in the folder of a portable player. Handed any other, it
// says why in one "抱歉", renames nothing and ends; the player runs on.
// A kept folder that another account may change is refused by the judge
// that the copy shares with the install.
TEST_F(Undo, TheElevatedCopyRefusesAnyOtherFolder) {
  const std::string keptName = "configuration.before-Brisko-20240101-1200";
  const std::string linkName = "configuration.before-Brisko-20240101-1300";
  auto makeProfile = [&](const std::string& folder) {
    MakeDirs(folder + "/configuration");
    WriteFile(folder + "/configuration/Core.cfg", "the settings of " + folder);
    MakeDirs(folder + "/" + keptName);
    WriteFile(folder + "/" + keptName + "/Core.cfg", "the kept settings of " + folder);
  };
  const std::string other = root_ + "/other";    // a folder with no player
  const std::string linked = root_ + "/linked";  // where the link leads
  const std::string where = WindowsTarget(PrepareTarget(false));
  for (const std::string& folder : {PlayerFolder(), other, PerUserFolder()}) makeProfile(folder);
  MakeDirs(linked);
  WriteFile(linked + "/Core.cfg", "the settings behind the link");
  ASSERT_EQ(symlink(linked.c_str(), (PlayerFolder() + "/" + linkName).c_str()), 0);
  // A kept folder that every account may change: what an administrator
  // renames there, another program could have put there.
  const std::string openName = "configuration.before-Brisko-20240101-1400";
  MakeDirs(PlayerFolder() + "/" + openName);
  WriteFile(PlayerFolder() + "/" + openName + "/Core.cfg", "the settings that anybody may change");
  std::vector<Record> opened = Probe({"opentoall", where + "\\" + openName});
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_EQ(opened[0].at("error"), "0");
  StartPlayer();
  const std::string player = RunningPlayerPid();
  std::map<std::string, TreeState> folders;
  for (const std::string& folder : {PlayerFolder(), other, PerUserFolder(), linked}) {
    folders[folder] = ReadTree(folder);
  }

  const std::string notThePlayers = "以管理员权限启动的安装程序没有接受要修改的文件夹：\r\n\r\n";
  const std::string notThePlayersAfter =
      "\r\n\r\n它不是正在运行的foobar2000播放器保存配置的文件夹，播放器可能已经关闭，"
      "或换成了另一个。配置没有任何改动。\r\n\r\n请只启动要安装配置的那一个foobar2000播放器，"
      "然后重新运行本安装程序。";
  const struct {
    const char* what;
    std::string kept;
    std::string text;
  } cases[] = {
      {"a folder that is no portable player's", WindowsPath(other) + "\\" + keptName,
       notThePlayers + WindowsPath(other) + notThePlayersAfter},
      {"a per-user profile", WindowsTarget(PerUserFolder()) + "\\" + keptName,
       notThePlayers + WindowsTarget(PerUserFolder()) + notThePlayersAfter},
      {"a kept folder that is a link", where + "\\" + linkName,
       "未能恢复原来的foobar2000配置：保存原来配置的文件夹已经不存在。配置没有任何改动。"},
      {"a .. level", where + "\\configuration\\..\\" + keptName,
       "未能恢复原来的foobar2000配置：这不是安装程序保存的配置文件夹。配置没有任何改动。"},
      {"a kept folder that other accounts may change", where + "\\" + openName,
       "安装需要管理员权限才能修改foobar2000的配置文件夹：\r\n\r\n" + where + "\\" + openName +
           "\r\n\r\n但这个文件夹或它的某一级上级文件夹属于其他帐户，或者其他帐户也可以移动、删除、"
           "更改它或将在其中新建的文件。以管理员权限在这样的文件夹中安装并不安全，配置没有任何改动。"
           "\r\n\r\n请把foobar2000播放器移到您自己的文件夹中（例如“文档”），"
           "或请管理员去掉其他帐户对这个文件夹的写入权限，然后重新运行本安装程序。"},
  };
  ASSERT_NO_FATAL_FAILURE(HoldTheInstanceMark());
  const std::string program = WindowsPath(InstallerPath("brisko"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Handover handover = HandOverRestore(program, c.kept);
    EXPECT_EQ(handover.ending["handedover"], "1");
    EXPECT_EQ(handover.ending["exit"], "0");
    ExpectOneSorryBox(handover.boxes, c.text);
    for (const auto& [folder, tree] : folders) EXPECT_EQ(ReadTree(folder), tree) << folder;
    EXPECT_EQ(RunningPlayerPid(), player) << "the player was touched";
  }
  ReleaseTheInstanceMark();
}

}  // namespace
}  // namespace e2e
