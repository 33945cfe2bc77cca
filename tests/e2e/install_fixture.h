// The fixture of the installation tests: a portable or per-user target with
// an old configuration, the stand-in player, an installer run whose boxes are
// answered, and the checks of what a successful or failed run leaves.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenario.h"

namespace e2e {

inline const char kNotice[] =
    "在您启动Foobar2000播放器过程中可能会弹出安全模式运行的提示，请注意、一定要选择正常启动"
    "Foobar2000播放器，并把下一次不再显示这个对话框 - "
    "每次按正常运行复选框选中。这样下次在Foobar崩溃时就不会在弹出这个提示了。";
inline const char kFailure[] =
    "热键安装失败，请联系开发者解决，对此错误为您带来的困惑，在此真心的像您表示歉意。";

enum class Trigger { Click, DoubleClick, Enter, Space, AltN };

// The time that payload.list gives every entry of the scheme's archive.
inline std::string PayloadTime(const std::string& folder) {
  std::ifstream list(GetPaths().root + "/variants/" + folder + "/payload.list");
  std::string line;
  while (std::getline(list, line)) {
    if (line.rfind("time ", 0) == 0) return line.substr(5);
  }
  return "";
}

class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = GetPaths().scratch + "/install";
    RemoveTree(PerUserFolder());
    RemoveTree(root_);
    RemoveTree(TempArchive());
    MakeDirs(root_);
  }
  void TearDown() override {
    run_.reset();
    player_.reset();
    others_.clear();
    RemoveTree(PerUserFolder());
    RemoveTree(root_);
  }

  std::string PlayerFolder() const { return root_ + "/" + playerName_; }
  static std::string TempArchive() { return GetPaths().temp + "/configuration.zip"; }

  // The folder the installer must work on, with an old configuration in it
  // and a file beside it.
  // A per-user target is the player's choice: the marker file in its folder.
  std::string PrepareTarget(bool perUser) {
    std::string target = perUser ? PerUserFolder() : PlayerFolder();
    if (perUser) {
      MakeDirs(PlayerFolder());
      WriteFile(PlayerFolder() + "/user_profiles_enabled", "");
    }
    MakeDirs(target + "/configuration/sub");
    WriteFile(target + "/configuration/Core.cfg", "the old core settings");
    WriteFile(target + "/configuration/user-added.txt", "added by the user");
    WriteFile(target + "/configuration/sub/deep.txt", "deeper");
    WriteFile(target + "/outside.txt", "beside the configuration");
    return target;
  }

  void StartPlayer(const std::vector<std::string>& args = {}) {
    player_ = std::make_unique<Player>(PlayerFolder(), "foobar2000.exe", args, "fakeplayer.exe",
                                       playerWindowsFolder_);
    ASSERT_TRUE(player_->Running());
  }

  // Starts the installer, presses Install the given way, answers the boxes.
  // onBox sees each box while it is open.
  std::vector<Record> Install(const std::string& folder, Trigger trigger = Trigger::Enter,
                              const std::function<void(const Record&)>& onBox = {}) {
    run_ = PathExists(GetPaths().root + "/variants/" + folder)
               ? std::make_unique<InstallerRun>(folder)
               : InstallerRun::OfTestScheme(folder);
    if (!run_->WaitForWindow()) {
      ADD_FAILURE() << "the installer showed no window";
      return {};
    }
    auto press = [&] {
      run_->Activate();
      switch (trigger) {
        case Trigger::Click: run_->Click(kIdInstall); break;
        case Trigger::DoubleClick: run_->Click(kIdInstall, 2); break;
        case Trigger::Enter: PressKeys("Tab Return"); break;
        case Trigger::Space: PressKeys("Tab space"); break;
        case Trigger::AltN: PressKeys("alt+n"); break;
      }
    };
    press();
    // The first window of a cold, emulated 32-bit start has once let the
    // first press go by: no box, the player untouched, the focus where it
    // started. Only then is Install pressed once more.
    bool started = WaitUntil(
        [&] {
          return !MessageBoxes().empty() || !run_->Running() || (player_ && !player_->Running());
        },
        20000, 200);
    if (!started && run_->FocusedId() == kIdDescription) press();
    std::vector<Record> boxes = AnswerMessageBoxes(*run_, 4, onBox);
    std::optional<int> code = run_->WaitExit();
    EXPECT_TRUE(code.has_value()) << "the installer did not end";
    if (code) {
      EXPECT_EQ(*code, 0);
    }
    return boxes;
  }

  // The configuration folder holds exactly the scheme's files: names, bytes,
  // plain attributes, the archive's time; plus `alsoKept` entries.
  void ExpectInstalled(const std::string& target, const std::string& folder,
                       const std::vector<std::string>& alsoKept = {}) {
    std::string source = GetPaths().root + "/variants/" + folder + "/configuration";
    TreeState installed = ReadTree(target + "/configuration");
    std::string when = PayloadTime(folder);
    for (const std::string& name : ListFolder(source)) {
      SCOPED_TRACE(name);
      auto it = installed.find(name);
      ASSERT_NE(it, installed.end()) << "missing";
      EXPECT_EQ(it->second.bytes, ReadFile(source + "/" + name));
      // A plain writable file: Wine shows such a file as 0x20 (archive),
      // Windows as 0x80 (normal); read-only, hidden and system must be gone.
      unsigned long attrs = std::strtoul(it->second.attrs.c_str(), nullptr, 0);
      EXPECT_EQ(attrs & 0x17, 0u) << "attributes " << it->second.attrs;
      EXPECT_EQ(it->second.written, when);
      installed.erase(it);
    }
    for (const std::string& name : alsoKept) installed.erase(name);
    for (const auto& [name, state] : installed) ADD_FAILURE() << "unexpected entry " << name;
    for (const std::string& name : ListFolder(target)) {
      EXPECT_EQ(name.find(".installer-old"), std::string::npos) << "left behind: " << name;
    }
    EXPECT_FALSE(PathExists(TempArchive())) << "the temporary archive stays";
  }

  static void ExpectSuccessBoxes(const std::vector<Record>& boxes, const std::string& scheme) {
    ASSERT_EQ(boxes.size(), 2u);
    ExpectCongratulation(boxes[0], scheme);
    ExpectNotice(boxes[1]);
  }

  static void ExpectCongratulation(const Record& box, const std::string& scheme) {
    EXPECT_EQ(box.at("title"), "恭喜");
    EXPECT_EQ(box.at("text"), "恭喜！" + scheme +
                                  "foobar2000配置 安装成功。请尽情体验更加好用的"
                                  "Foobar2000媒体播放器吧。");
    EXPECT_EQ(box.at("icon"), "information");
  }

  static void ExpectNotice(const Record& box) {
    EXPECT_EQ(box.at("title"), "重要提示，请一定看完。");
    EXPECT_EQ(box.at("text"), kNotice);
    EXPECT_EQ(box.at("icon"), "warning");
  }

  // The target as the installer names it: the per-user folder as Windows
  // gives it, or the portable player's folder.
  std::string WindowsTarget(const std::string& target) const {
    if (target == PerUserFolder()) return Probe({"folders"})[0].at("appdata") + "\\foobar2000";
    if (target == PlayerFolder() && !playerWindowsFolder_.empty()) return playerWindowsFolder_;
    return WindowsPath(target);
  }

  // The folders beside the configuration folder whose names begin with
  // `prefix` (a restorer beside a kept folder is a file).
  static std::vector<std::string> NamesBeginning(const std::string& target, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& name : ListFolder(target)) {
      struct stat st;
      if (name.rfind(prefix, 0) == 0 && stat((target + "/" + name).c_str(), &st) == 0 &&
          S_ISDIR(st.st_mode)) {
        found.push_back(name);
      }
    }
    return found;
  }

  // The box after "恭喜" that names the kept folder and says how to go
  // back: from Windows' list of installed programs when the install
  // registered its entry there (`undo`), else by hand only; then `hotkeys`,
  // what it says of the scheme's hotkeys that another program holds.
  std::string KeptBoxText(const std::string& target, const std::string& keptName,
                          const std::string& scheme, bool undo = true,
                          const std::string& hotkeys = "") const {
    std::string text = "您原来的foobar2000配置已完整保存在以下文件夹中：\r\n\r\n" +
                       WindowsTarget(target) + "\\" + keptName + "\r\n\r\n";
    if (undo) {
      text += "如果想恢复原来的配置，请在Windows的“程序和功能”（或“设置”→“应用”）中卸载“" + scheme +
              " foobar2000配置”，即可一步恢复；也可以手动恢复：关闭Foobar2000播放器，"
              "删除旁边的configuration文件夹，再把上面的文件夹改名为configuration。";
    } else {
      text += "未能在Windows的已安装程序列表中登记一步恢复。如果想恢复原来的配置，请关闭Foobar2000播放器，"
              "删除旁边的configuration文件夹，再把上面的文件夹改名为configuration即可。";
    }
    text += "以前的配置最多保留最近的3份（文件夹名以configuration.before-开头），更早的会被自动删除。";
    if (!hotkeys.empty()) text += "\r\n\r\n" + hotkeys;
    return text;
  }

  // A successful install that replaced `before`: "恭喜", a box that names
  // the one dated folder that keeps the replaced configuration (and how to
  // go back) and the held hotkeys, the notice; and that folder holds
  // `before`, entry by entry.
  void ExpectSuccessKeeping(const std::vector<Record>& boxes, const std::string& scheme,
                            const std::string& target, const TreeState& before, bool undo = true,
                            const std::string& hotkeys = "") {
    std::vector<std::string> kept = NamesBeginning(target, "configuration.before-" + scheme + "-");
    ASSERT_EQ(kept.size(), 1u) << "kept folders";
    EXPECT_EQ(ReadTree(target + "/" + kept[0]), before) << "the kept folder is not the old configuration";
    std::string titles;
    for (const Record& box : boxes) titles += " [" + box.at("title") + "]";
    ASSERT_EQ(boxes.size(), 3u) << "boxes:" << titles;
    ExpectCongratulation(boxes[0], scheme);
    EXPECT_EQ(boxes[1].at("title"), "温馨提示");
    EXPECT_EQ(boxes[1].at("icon"), "information");
    EXPECT_EQ(boxes[1].at("text"), KeptBoxText(target, kept[0], scheme, undo, hotkeys));
    ExpectNotice(boxes[2]);
  }

  // Checks, at each box, that the installation is over: the configuration
  // is the new one and the old one is kept. A box between the setting aside
  // and the last step would wait there with the folders half changed.
  std::function<void(const Record&)> EachBoxAfterTheLastStep(const std::string& target,
                                                             const std::string& scheme) {
    return [this, target, scheme](const Record& box) {
      SCOPED_TRACE(box.at("text"));
      EXPECT_EQ(NamesBeginning(target, "configuration.before-" + scheme + "-").size(), 1u)
          << "a box before the old configuration was kept";
      EXPECT_TRUE(PathExists(target + "/configuration/" + ListFolder(SchemeFiles(scheme))[0]))
          << "a box before the new configuration was in place";
      EXPECT_EQ(NamesBeginning(target, "configuration.installer-old-").size(), 0u);
    };
  }
  static std::string SchemeFiles(const std::string& scheme) {
    std::string folder = scheme;
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return GetPaths().root + "/variants/" + folder + "/configuration";
  }

  // At each box no player runs from the folder: the one closed has gone
  // before the folder changed, and the one started again comes only after
  // the last box. `also` sees each box too.
  static std::function<void(const Record&)> NoPlayerAtAnyBox(
      const std::string& folder, const std::function<void(const Record&)>& also = {}) {
    return [folder, also](const Record& box) {
      EXPECT_TRUE(PlayersFrom(folder + "/foobar2000.exe").empty())
          << "a player runs from " << folder << " while a box shows: " << box.at("text");
      if (also) also(box);
    };
  }

  // The player that the installation closed runs again from its path once
  // the last box is answered: exactly one process, a new one (the test's own
  // has ended). Which rights it gets is decided by StartRouteFor (its unit
  // test): under Wine every token reads as raised, and the desktop's shell
  // window is a stand-in that scripts/test.sh starts, whose token reads as
  // raised too (docs/wine-host-services.md), so the installer starts it
  // itself. Without that window it would leave the start to the user.
  static void ExpectStartedAgain(Player& closed) {
    EXPECT_TRUE(closed.WaitExit(5000).has_value()) << "the player still runs";
    std::vector<Record> running;
    WaitUntil(
        [&] {
          running = PlayersFrom(closed.Folder() + "/foobar2000.exe");
          return !running.empty();
        },
        StartTimeoutMs(), 200);
    ASSERT_EQ(running.size(), 1u) << "players running from " << closed.Folder();
  }

  // Nothing was closed, so nothing was started: the test's own player is
  // the only one that runs from its path.
  void ExpectOnlyTheOriginalPlayer() {
    EXPECT_TRUE(player_->Running()) << "the player was ended";
    EXPECT_EQ(PlayersFrom(PlayerFolder() + "/foobar2000.exe").size(), 1u) << "a player was started";
  }

  static void ExpectOneFailureBox(const std::vector<Record>& boxes) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].at("title"), "抱歉");
    EXPECT_EQ(boxes[0].at("text"), kFailure);
    EXPECT_EQ(boxes[0].at("icon"), "error");
  }

  std::string root_;
  std::string playerName_ = "player";  // the portable player's folder in root_
  // The player's folder as StartPlayer starts it (a drive's path, U:\player),
  // or empty: its own Windows path.
  std::string playerWindowsFolder_;
  std::unique_ptr<Player> player_;
  std::vector<std::unique_ptr<Player>> others_;
  std::unique_ptr<InstallerRun> run_;
};

}  // namespace e2e
