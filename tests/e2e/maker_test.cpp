// Installers written by scheme-maker.exe, as a scheme author on Windows writes
// them, installing as a user installs: a scheme of the repository, and a
// folder whose name, scheme and files are Chinese.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "scenario.h"

namespace e2e {
namespace {

const char kSuccessTail[] = "foobar2000配置 安装成功。请尽情体验更加好用的Foobar2000媒体播放器吧。";

class MakerTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = GetPaths().scratch + "/maker";
    RemoveTree(PerUserFolder());
    RemoveTree(root_);
    MakeDirs(root_ + "/player/configuration");
    WriteFile(root_ + "/player/configuration/old.cfg", "the old settings");
  }
  void TearDown() override {
    run_.reset();
    player_.reset();
    holder_.reset();
    RemoveTree(root_);
  }

  // Runs the maker's twin on the folder; its exit code.
  static int Make(const std::vector<std::string>& unixPaths) {
    std::vector<std::string> args;
    for (const std::string& p : unixPaths) args.push_back(WindowsPath(p));
    WineProcess maker(GetPaths().dist + "/scheme-maker.exe", args);
    std::optional<int> code = maker.WaitExit(60000);
    return code ? *code : -1;
  }

  // A portable player, the installer started beside it, Install pressed; the
  // boxes shown, answered with OK.
  std::vector<Record> Install(const std::string& installer, Record* window) {
    player_ = std::make_unique<Player>(root_ + "/player");
    EXPECT_TRUE(player_->Running());
    run_ = InstallerRun::OfPath(installer);
    EXPECT_TRUE(run_->WaitForWindow());
    *window = run_->Window();
    for (const Record& child : Probe({"children", run_->Hwnd()})) {
      if (std::atoi(child.at("id").c_str()) == kIdDescription) (*window)["description"] = child.at("text");
    }
    run_->Activate();
    PressKeys("Tab Return");
    std::vector<Record> boxes = AnswerMessageBoxes(*run_);
    std::optional<int> code = run_->WaitExit();
    EXPECT_EQ(code, std::optional<int>(0));
    EXPECT_TRUE(player_->WaitExit(5000).has_value()) << "the player still runs";
    return boxes;
  }

  // The old configuration of SetUp is kept whole in one folder beside the
  // new one, its name beginning with `prefix`.
  void ExpectKept(const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& name : ListFolder(root_ + "/player")) {
      if (name.rfind(prefix, 0) == 0) kept.push_back(name);
    }
    ASSERT_EQ(kept.size(), 1u) << prefix;
    EXPECT_EQ(ListFolder(root_ + "/player/" + kept[0]), std::vector<std::string>{"old.cfg"});
    EXPECT_EQ(ReadFile(root_ + "/player/" + kept[0] + "/old.cfg"), "the old settings");
  }

  std::string root_;
  std::unique_ptr<Player> player_;
  std::unique_ptr<Player> holder_;  // another program that holds hotkeys
  std::unique_ptr<InstallerRun> run_;
};

TEST_F(MakerTest, AnInstallerWrittenByTheMakerInstallsItsScheme) {
  for (const char* folder : {"ostalu", "miravel"}) {
    SCOPED_TRACE(folder);
    std::string installer = root_ + "/" + folder + "-made.exe";
    ASSERT_EQ(Make({GetPaths().root + "/variants/" + folder, installer}), 0);
    Scheme scheme = LoadScheme(folder);
    Record window;
    std::vector<Record> boxes = Install(installer, &window);
    EXPECT_EQ(window.at("title"), scheme.name + "-foobar2000配置安装程序");
    EXPECT_EQ(window["description"], scheme.description);
    // "恭喜", where the old configuration is kept, the notice.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].at("text"), "恭喜！" + scheme.name + kSuccessTail);
    EXPECT_EQ(boxes[1].at("title"), "温馨提示");
    ExpectKept("configuration.before-" + scheme.name + "-");

    std::string source = GetPaths().root + "/variants/" + folder + "/configuration";
    std::vector<std::string> names = ListFolder(source);
    EXPECT_EQ(ListFolder(root_ + "/player/configuration"), names);
    for (const std::string& name : names) {
      EXPECT_EQ(ReadFile(root_ + "/player/configuration/" + name), ReadFile(source + "/" + name)) << name;
    }
    TearDown();
    SetUp();
  }
}

// The maker reads the names in configuration/ in UTF-16: under any ANSI code
// page it writes, byte for byte, the installer that it writes under 936
// (brisko's folder holds a Chinese-named file).
TEST_F(MakerTest, TheMakerWritesTheSameInstallerWhateverTheCodePage) {
  const std::string scheme = GetPaths().root + "/variants/brisko";
  // The same file name: the installer's version information carries it.
  const std::string here = root_ + "/here/brisko-installer.exe";
  const std::string chinese = root_ + "/chinese/brisko-installer.exe";
  MakeDirs(root_ + "/here");
  MakeDirs(root_ + "/chinese");
  ASSERT_EQ(Make({scheme, here}), 0);
  const std::string locale = getenv("LC_ALL") ? getenv("LC_ALL") : "";
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  int code = Make({scheme, chinese});
  if (locale.empty()) {
    unsetenv("LC_ALL");
  } else {
    setenv("LC_ALL", locale.c_str(), 1);
  }
  ASSERT_EQ(code, 0);
  std::string made = ReadFile(here);
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(made == ReadFile(chinese)) << "the installers differ (code page " << GetPaths().codePage << ")";
}

// The maker's words in output redirected to a file or pipe (the build's
// log) are UTF-8 on every ANSI code page: the scheme's name 小Ostalu- and a
// folder named with characters that code page 936 and 1252 lack.
TEST_F(MakerTest, ItsWordsInRedirectedOutputAreUtf8WhateverTheCodePage) {
  const std::string folder = root_ + "/S\u00F8ren \uC74C\uC545 \u5C0F";
  MakeDirs(folder);
  const std::string installer = folder + "/ostalu-installer.exe";
  std::string out;
  int code = RunCommand({GetPaths().loader, GetPaths().dist + "/scheme-maker.exe",
                         WindowsPath(GetPaths().root + "/variants/ostalu"), WindowsPath(installer)},
                        &out);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(out, "The installer of \u5C0FOstalu- was written:\r\n" + WindowsPath(installer) + "\r\n")
      << "code page " << GetPaths().codePage;
  EXPECT_TRUE(PathExists(installer));
}

// The folder as Windows programs leave such names on Wine's disk (UTF-8),
// made into an installer with no output named: it lands beside the folder,
// named after it.
TEST_F(MakerTest, AChineseFolderBecomesAnInstallerThatInstallsIt) {
  const std::string folder = root_ + "/我的方案";
  MakeDirs(folder + "/configuration");
  WriteFile(folder + "/scheme.txt", "我的方案\r\n");
  WriteFile(folder + "/description.txt", "\xEF\xBB\xBF热键说明：\r\n全局热键。\r\n");
  const std::map<std::string, std::string> files = {
      {"热键说明.txt", "\xC8\xC8\xBC\xFC\r\n"}, {"Core.cfg", std::string(5000, 'c')}, {"组件.dll.cfg", "component"}};
  for (const auto& [name, bytes] : files) WriteFile(folder + "/configuration/" + name, bytes);
  ASSERT_EQ(Make({folder}), 0);
  std::string installer = root_ + "/我的方案-installer.exe";
  ASSERT_TRUE(PathExists(installer));

  Record window;
  std::vector<Record> boxes = Install(installer, &window);
  EXPECT_EQ(window.at("title"), "我的方案-foobar2000配置安装程序");
  EXPECT_EQ(window["description"], "热键说明：\r\n全局热键。");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].at("title"), "恭喜");
  EXPECT_EQ(boxes[0].at("text"), std::string("恭喜！我的方案") + kSuccessTail);
  EXPECT_EQ(boxes[1].at("title"), "温馨提示");
  ExpectKept("configuration.before-我的方案-");
  std::vector<std::string> expected;
  for (const auto& [name, bytes] : files) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListFolder(root_ + "/player/configuration"), expected);
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(ReadFile(root_ + "/player/configuration/" + name), bytes) << name;
  }
}

// A scheme author's hotkey list goes into the installer: a combination of it
// that another program holds is named after "恭喜", in the scheme's words.
TEST_F(MakerTest, TheMakersInstallerNamesAHeldHotkeyOfTheList) {
  const std::string folder = root_ + "/mine";
  MakeDirs(folder + "/configuration");
  WriteFile(folder + "/scheme.txt", "Mine\n");
  WriteFile(folder + "/description.txt", "全局热键。\n");
  WriteFile(folder + "/hotkeys.txt",
            "\xEF\xBB\xBF# 全局热键\r\nctrl+alt+F9  播放/暂停\r\nShift+Win+MediaNext　下一曲\r\n");
  WriteFile(folder + "/configuration/Core.cfg", "core");
  ASSERT_EQ(Make({folder, root_ + "/mine-installer.exe"}), 0);
  // Shift+Win+MediaNext: MOD_SHIFT | MOD_WIN, VK_MEDIA_NEXT_TRACK.
  holder_ = std::make_unique<Player>(root_ + "/holder", "holder.exe",
                                     std::vector<std::string>{"--hotkey", "12", "176"});
  ASSERT_TRUE(holder_->Running()) << "the other program could not take its combination";

  Record window;
  std::vector<Record> boxes = Install(root_ + "/mine-installer.exe", &window);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].at("text"), std::string("恭喜！Mine") + kSuccessTail);
  // One box names the kept folder and the held combination.
  EXPECT_EQ(boxes[1].at("title"), "温馨提示");
  EXPECT_NE(boxes[1].at("text").find("configuration.before-Mine-"), std::string::npos)
      << boxes[1].at("text");
  EXPECT_NE(boxes[1].at("text").find("\r\n\r\nShift+Win+MediaNext：下一曲\r\n\r\n"), std::string::npos)
      << boxes[1].at("text");
  EXPECT_EQ(boxes[1].at("text").find("F9"), std::string::npos) << "a free combination is named";
  EXPECT_EQ(boxes[2].at("title"), "重要提示，请一定看完。");
  ExpectKept("configuration.before-Mine-");
  EXPECT_EQ(ReadFile(root_ + "/player/configuration/Core.cfg"), "core");
}

}  // namespace
}  // namespace e2e
