// Pressing Install with a running player: the configuration folder is
// replaced, or, when that cannot be done, left exactly as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <thread>

#include "install_fixture.h"

namespace e2e {
namespace {

struct InstallCase {
  const char* name;
  const char* scheme;
  bool perUser;  // user profiles are on (the marker); else a portable player
  Trigger trigger;
};

void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

class EachScheme : public InstallTest, public testing::WithParamInterface<InstallCase> {};

TEST_P(EachScheme, ReplacesTheConfigurationAndEndsThePlayer) {
  const InstallCase& c = GetParam();
  std::string target = PrepareTarget(c.perUser);
  if (c.perUser) {
    // The player runs from elsewhere; its own folder is not the target.
    MakeDirs(PlayerFolder() + "/configuration");
    WriteFile(PlayerFolder() + "/configuration/keep.cfg", "not the target");
  }
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  Scheme scheme = LoadScheme(c.scheme);

  ExpectSuccessKeeping(Install(c.scheme, c.trigger, NoPlayerAtAnyBox(PlayerFolder())), scheme.name,
                       target, before);
  ExpectStartedAgain(*player_);
  ExpectInstalled(target, c.scheme);
  EXPECT_EQ(ReadFile(target + "/outside.txt"), "beside the configuration");
  if (c.perUser) {
    EXPECT_EQ(ReadFile(PlayerFolder() + "/configuration/keep.cfg"), "not the target");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EachScheme,
    testing::Values(InstallCase{"BriskoPerUserClick", "brisko", true, Trigger::Click},
                    InstallCase{"BriskoPortableAltN", "brisko", false, Trigger::AltN},
                    InstallCase{"OstaluPortableEnter", "ostalu", false, Trigger::Enter},
                    InstallCase{"OstaluPerUserSpace", "ostalu", true, Trigger::Space},
                    InstallCase{"MiravelPerUserEnter", "miravel", true, Trigger::Enter},
                    InstallCase{"MiravelPortableClick", "miravel", false, Trigger::Click},
                    InstallCase{"TaviskPortableSpace", "tavisk", false, Trigger::Space},
                    InstallCase{"TaviskPerUserAltN", "tavisk", true, Trigger::AltN}),
    [](const testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.name); });

// A Windows user whose profile folder is named with characters that the
// system's ANSI code page lacks: Chinese on an English or Japanese system,
// Korean on a Chinese one (code page 936 holds Cyrillic, so a Russian name
// would prove nothing there). The application-data and temporary folders of
// the installer are moved into such a folder through the registry, where
// Windows programs read them; the install lands there.
class ForeignProfile : public InstallTest {
 protected:
  static constexpr char kShellFolders[] =
      "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr char kEnvironment[] = "HKCU\\Environment";

  static std::string ProfileName() {
    return GetPaths().codePage == 936 ? "\uC0AC\uC6A9\uC790" : "\u6D4B\u8BD5\u70ED\u952E";
  }
  std::string ProfileUnix() const { return GetPaths().prefix + "/drive_c/e2e-profiles/" + ProfileName(); }
  static std::string ProfileWindows() { return "C:\\e2e-profiles\\" + ProfileName(); }

  static std::string QueryValue(const std::string& key, const std::string& name) {
    std::string out;
    Reg({"query", key, "/v", name}, &out);
    size_t type = out.find("REG_");
    if (type == std::string::npos) return "";
    size_t value = out.find_first_not_of(' ', out.find(' ', type));
    size_t end = out.find_first_of("\r\n", value);
    return out.substr(value, end - value);
  }
  static void SetValue(const std::string& key, const std::string& name, const std::string& value) {
    ASSERT_EQ(Reg({"add", key, "/v", name, "/t", "REG_EXPAND_SZ", "/d", value, "/f"}), 0) << key << " " << name;
  }

  void SetUp() override {
    InstallTest::SetUp();
    saved_ = {{kShellFolders, "AppData", QueryValue(kShellFolders, "AppData")},
              {kEnvironment, "TEMP", QueryValue(kEnvironment, "TEMP")},
              {kEnvironment, "TMP", QueryValue(kEnvironment, "TMP")}};
    for (const Saved& s : saved_) ASSERT_FALSE(s.value.empty()) << s.name;
    RemoveTree(GetPaths().prefix + "/drive_c/e2e-profiles");
    MakeDirs(ProfileUnix() + "/AppData/Roaming/foobar2000");
    MakeDirs(ProfileUnix() + "/Temp");
    SetValue(kShellFolders, "AppData", ProfileWindows() + "\\AppData\\Roaming");
    SetValue(kEnvironment, "TEMP", ProfileWindows() + "\\Temp");
    SetValue(kEnvironment, "TMP", ProfileWindows() + "\\Temp");
  }
  void TearDown() override {
    InstallTest::TearDown();
    for (const Saved& s : saved_) {
      if (!s.value.empty()) SetValue(s.key, s.name, s.value);
    }
    RemoveTree(GetPaths().prefix + "/drive_c/e2e-profiles");
  }

  // Moves the application-data folder to C:\e2e-profiles\<relative> and
  // installs into its folder foobar2000 for a player with user profiles:
  // the configuration is replaced, the old one kept and named as Windows
  // shows it, and nothing else appears in the application-data folder.
  void InstallIntoApplicationData(const std::string& relative) {
    std::string unixRelative = relative;
    std::replace(unixRelative.begin(), unixRelative.end(), '\\', '/');
    const std::string appDataUnix = GetPaths().prefix + "/drive_c/e2e-profiles/" + unixRelative;
    const std::string target = appDataUnix + "/foobar2000";
    MakeDirs(target + "/configuration");
    SetValue(kShellFolders, "AppData", "C:\\e2e-profiles\\" + relative);
    ASSERT_EQ(Probe({"folders"})[0].at("appdata"), "C:\\e2e-profiles\\" + relative);
    MakeDirs(PlayerFolder());
    WriteFile(PlayerFolder() + "/user_profiles_enabled", "");
    WriteFile(target + "/configuration/Core.cfg", "the old core settings");
    const TreeState before = ReadTree(target + "/configuration");
    StartPlayer();
    ExpectSuccessKeeping(Install("brisko"), "Brisko", target, before);
    ExpectInstalled(target, "brisko");
    EXPECT_EQ(ListFolder(appDataUnix), std::vector<std::string>{"foobar2000"});
    EXPECT_FALSE(PathExists(PerUserFolder() + "/configuration")) << "installed into the usual profile";
  }

  struct Saved {
    std::string key, name, value;
  };
  std::vector<Saved> saved_;
};

TEST_F(ForeignProfile, InstallsIntoAProfileNamedOutsideTheCodePage) {
  // Windows programs now see the profile's folders.
  Record folders = Probe({"folders"})[0];
  ASSERT_EQ(folders.at("appdata"), ProfileWindows() + "\\AppData\\Roaming");
  ASSERT_EQ(folders.at("temp"), ProfileWindows() + "\\Temp\\");

  const std::string target = ProfileUnix() + "/AppData/Roaming/foobar2000";
  MakeDirs(PlayerFolder());
  WriteFile(PlayerFolder() + "/user_profiles_enabled", "");
  MakeDirs(target + "/configuration");
  WriteFile(target + "/configuration/Core.cfg", "the old core settings");
  StartPlayer();
  std::vector<Record> boxes = Install("brisko", Trigger::Enter);
  ASSERT_EQ(boxes.size(), 3u);
  ExpectCongratulation(boxes[0], LoadScheme("brisko").name);
  ExpectNotice(boxes[2]);
  EXPECT_TRUE(player_->WaitExit(5000).has_value()) << "the player still runs";

  std::string source = GetPaths().root + "/variants/brisko/configuration";
  EXPECT_EQ(ListFolder(target + "/configuration"), ListFolder(source));
  for (const std::string& name : ListFolder(source)) {
    EXPECT_EQ(ReadFile(target + "/configuration/" + name), ReadFile(source + "/" + name)) << name;
  }
  EXPECT_FALSE(PathExists(PerUserFolder() + "/configuration")) << "installed into the usual profile";
}

// A profile folder whose name holds a character that code page 936 lacks
// (ø on every system): the per-user profile is installed into, and the box
// names the kept folder as Windows shows it.
TEST_F(ForeignProfile, InstallsIntoAProfileWhoseNameTheCodePageLacksAndNamesItsLongPath) {
  InstallIntoApplicationData("S\u00F8ren\\AppData\\Roaming");
  EXPECT_EQ(ListFolder(GetPaths().prefix + "/drive_c/e2e-profiles"),
            (std::vector<std::string>{"S\u00F8ren", ProfileName()}));
}

// An application-data folder whose name ends in a character whose second
// byte in code page 936 is 0x5C (運 is DF 5C), as folder redirection may
// make it: the installer's folder foobar2000 is inside it, never a sibling
// "運foobar2000", on every system's code page.
TEST_F(ForeignProfile, InstallsIntoAnApplicationDataFolderEndingInABackslashByte) {
  InstallIntoApplicationData("運");
  std::vector<std::string> profiles = ListFolder(GetPaths().prefix + "/drive_c/e2e-profiles");
  EXPECT_EQ(std::count(profiles.begin(), profiles.end(), "運"), 1);
  for (const std::string& name : profiles) EXPECT_EQ(name.find("運f"), std::string::npos) << name;
}

// Names of portable players' folders whose characters mislead a walk by
// another code page's lead bytes: 運 (DF 5C), whose second byte is the
// backslash's and whose first begins no character in 1252 or 932; 版
// (B0 E6), whose second byte begins a character in 932, so that such a walk
// takes it and the backslash after it as one character.
class NamesOfCodePage936 : public InstallTest {
 protected:
  // A portable player in root/<parent>/<name> with an old configuration.
  std::string PreparePlayer(const std::string& name) {
    std::string folder = root_ + "/Apps/" + name;
    MakeDirs(folder + "/configuration/sub");
    WriteFile(folder + "/configuration/Core.cfg", "the old core settings");
    WriteFile(folder + "/configuration/sub/deep.txt", "deeper");
    return folder;
  }
  void StartPlayerIn(const std::string& folder) {
    player_ = std::make_unique<Player>(folder);
    ASSERT_TRUE(player_->Running());
  }
};

TEST_F(NamesOfCodePage936, APortablePlayerInAFolderEndingInABackslashByte) {
  const std::string folder = PreparePlayer("運");
  const TreeState before = ReadTree(folder + "/configuration");
  StartPlayerIn(folder);
  ExpectSuccessKeeping(Install("brisko", Trigger::Enter, NoPlayerAtAnyBox(folder)), "Brisko", folder,
                       before);
  // Started again from the folder whose name ends in the backslash's byte.
  ExpectStartedAgain(*player_);
  ExpectInstalled(folder, "brisko");
  EXPECT_EQ(ListFolder(root_ + "/Apps"), std::vector<std::string>{"運"}) << "beside the player's folder";
}

// Two configurations kept by earlier installs, then three installs: each
// keeps the one it replaces, and the oldest go, so that three are left.
TEST_F(NamesOfCodePage936, APlayerFolderWithA932LeadSecondByteKeepsTheNewestThree) {
  const std::string folder = PreparePlayer("版");
  for (const char* stamp : {"20200101-0800", "20200102-0800"}) {
    std::string kept = folder + "/configuration.before-Brisko-" + stamp;
    MakeDirs(kept);
    WriteFile(kept + "/Core.cfg", std::string("kept at ") + stamp);
  }
  std::vector<TreeState> replaced;
  for (int install = 0; install < 3; ++install) {
    SCOPED_TRACE("install " + std::to_string(install + 1));
    replaced.push_back(ReadTree(folder + "/configuration"));
    StartPlayerIn(folder);
    std::vector<Record> boxes = Install("brisko");
    std::string titles;
    for (const Record& box : boxes) titles += " [" + box.at("title") + "]";
    ASSERT_EQ(boxes.size(), 3u) << "boxes:" << titles;
    ExpectCongratulation(boxes[0], "Brisko");
    ExpectStartedAgain(*player_);
    // The next install starts its player from a fresh copy of the file.
    EndEveryPlayer();
    ExpectInstalled(folder, "brisko");
    // Three are kept, the one just made among them.
    EXPECT_EQ(NamesBeginning(folder, "configuration.before-").size(), 3u);
  }
  std::vector<std::string> kept = NamesBeginning(folder, "configuration.before-");
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kept.size(), 3u);
  for (const std::string& name : kept) {
    EXPECT_EQ(name.find("-2020010"), std::string::npos) << "an earlier one is still kept: " << name;
  }
  // Each holds what one of the three installs replaced: the old
  // configuration, then the scheme twice.
  std::vector<TreeState> keptTrees;
  for (const std::string& name : kept) keptTrees.push_back(ReadTree(folder + "/" + name));
  EXPECT_TRUE(std::is_permutation(keptTrees.begin(), keptTrees.end(), replaced.begin(), replaced.end()));
  EXPECT_EQ(ListFolder(root_ + "/Apps"), std::vector<std::string>{"版"}) << "beside the player's folder";
}

// Portable players in folders whose names hold characters that code page
// 936 lacks: a Latin letter (ø), an emoji outside the Basic Multilingual
// Plane, a CJK Extension B character. Windows (and Wine) give such folders
// short names; the installer carries only those levels by them, finds the
// player by its own name, installs into its folder and names the kept
// folder by its long name. Nothing appears beside any level.
struct LongNameCase {
  const char* label;
  const char* levels;  // under <scratch>/install/Apps, '/' between levels
};

class LongNames : public NamesOfCodePage936, public testing::WithParamInterface<LongNameCase> {};

TEST_P(LongNames, APortablePlayerIsInstalledIntoAndTheKeptFolderNamedByItsLongName) {
  const std::string levels = GetParam().levels;
  const std::string folder = PreparePlayer(levels);
  const TreeState before = ReadTree(folder + "/configuration");
  StartPlayerIn(folder);
  ExpectSuccessKeeping(Install("brisko"), "Brisko", folder, before);
  EXPECT_TRUE(player_->WaitExit(5000).has_value()) << "the player still runs";
  ExpectInstalled(folder, "brisko");
  // Every level holds only the next one: no folder named by a shortened or
  // spoiled path appeared beside any of them.
  std::string at = root_ + "/Apps";
  size_t start = 0;
  while (start <= levels.size()) {
    size_t end = levels.find('/', start);
    if (end == std::string::npos) end = levels.size();
    std::string name = levels.substr(start, end - start);
    EXPECT_EQ(ListFolder(at), std::vector<std::string>{name}) << "beside " << name;
    at += "/" + name;
    start = end + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LongNames,
    testing::Values(LongNameCase{"Latin", "S\u00F8ren"},
                    LongNameCase{"Emoji", "\u97F3\u4E50\U0001F3B5/Player"},
                    LongNameCase{"ExtensionB", "\U00020000"}),
    [](const testing::TestParamInfo<LongNameCase>& info) { return std::string(info.param.label); });

// The target is where the running player reads its configuration: the
// per-user folder when the marker file is in the player's folder, else the
// player's own folder. A player of the 2.x series is told apart before the
// window shows. Every folder that is not the target stays as it was.
enum class Outcome { kPortable, kPerUser, kNewerSeries };

struct TargetCase {
  const char* name;
  const char* build;  // the stand-in's build: its version information
  bool marker;        // user_profiles_enabled in the player's folder
  bool leftover;      // a configuration in the per-user folder foobar2000
  Outcome outcome;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class TargetChoice : public InstallTest, public testing::WithParamInterface<TargetCase> {
 protected:
  static std::string V2Profile() { return GetPaths().appData + "/foobar2000-v2"; }
  void TearDown() override {
    RemoveTree(V2Profile());
    InstallTest::TearDown();
  }
};

const char kNewerSeries[] =
    "您好，本安装程序中的热键配置只适用于Foobar2000 1.x版本，"
    "而您正在运行的Foobar2000是2.0或更高的版本。"
    "安装程序没有做任何改动，您的播放器和配置都保持原样。";

TEST_P(TargetChoice, TheRunningPlayersProfileAndNoOtherFolder) {
  const TargetCase& c = GetParam();
  const bool newer = c.outcome == Outcome::kNewerSeries;
  RemoveTree(V2Profile());
  PrepareTarget(false);
  if (c.marker) WriteFile(PlayerFolder() + "/user_profiles_enabled", "");
  if (c.leftover) {
    MakeDirs(PerUserFolder() + "/configuration");
    WriteFile(PerUserFolder() + "/configuration/Core.cfg", "a stale per-user configuration");
    WriteFile(PerUserFolder() + "/configuration/theme.fth", "stale");
  }
  if (newer) {
    MakeDirs(V2Profile() + "/configuration");
    WriteFile(V2Profile() + "/config.sqlite", "the 2.x settings");
  }
  player_ = std::make_unique<Player>(PlayerFolder(), "foobar2000.exe",
                                     std::vector<std::string>{}, c.build);
  ASSERT_TRUE(player_->Running());
  const TreeState playerBefore = ReadTree(PlayerFolder());
  const TreeState perUserBefore = ReadTree(PerUserFolder());
  const TreeState v2Before = ReadTree(V2Profile());
  const Scheme scheme = LoadScheme("brisko");
  const std::string target = c.outcome == Outcome::kPerUser ? PerUserFolder() : PlayerFolder();
  const TreeState targetBefore = ReadTree(target + "/configuration");

  if (newer) {
    run_ = std::make_unique<InstallerRun>("brisko");
    std::vector<Record> boxes = AnswerMessageBoxes(*run_);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].at("title"), "温馨提示");
    EXPECT_EQ(boxes[0].at("text"), kNewerSeries);
    EXPECT_EQ(boxes[0].at("icon"), "information");
    std::optional<int> code = run_->WaitExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(VisibleWindows(kInstallerClass).empty());
    ExpectOnlyTheOriginalPlayer();
    EXPECT_EQ(ReadTree(PlayerFolder()), playerBefore);
  } else {
    std::vector<Record> boxes = Install("brisko");
    if (targetBefore.empty()) {
      ExpectSuccessBoxes(boxes, scheme.name);
    } else {
      ExpectSuccessKeeping(boxes, scheme.name, target, targetBefore);
    }
    EXPECT_TRUE(player_->WaitExit(5000).has_value()) << "the player still runs";
  }
  if (c.outcome == Outcome::kPortable) {
    ExpectInstalled(PlayerFolder(), "brisko");
  } else if (c.outcome == Outcome::kPerUser) {
    ExpectInstalled(PerUserFolder(), "brisko");
    // Everything of the player's own folder, its configuration included.
    EXPECT_EQ(ReadTree(PlayerFolder()), playerBefore);
  }
  if (c.outcome != Outcome::kPerUser) {
    EXPECT_EQ(ReadTree(PerUserFolder()), perUserBefore);
    EXPECT_EQ(PathExists(PerUserFolder()), c.leftover) << "the per-user folder was made";
  }
  EXPECT_EQ(ReadTree(V2Profile()), v2Before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetChoice,
    testing::Values(
        TargetCase{"NoVersionPortable", "fakeplayer.exe", false, false, Outcome::kPortable},
        TargetCase{"V1PortableBesideALeftover", "fakeplayer-v1.exe", false, true, Outcome::kPortable},
        TargetCase{"V1ProfilesNotMadeYet", "fakeplayer-v1.exe", true, false, Outcome::kPerUser},
        TargetCase{"NoVersionProfiles", "fakeplayer.exe", true, true, Outcome::kPerUser},
        TargetCase{"V2Portable", "fakeplayer-v2.exe", false, false, Outcome::kNewerSeries},
        TargetCase{"V2BesideALeftover", "fakeplayer-v2.exe", true, true, Outcome::kNewerSeries}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(InstallTest, WhatDeletingWouldKeepStaysBesideTheNewFiles) {
  std::string target = PrepareTarget(false);
  WriteFile(target + "/configuration/.keep", "a dot file");
  WriteFile(target + "/configuration/sub/mine.txt", "read-only, no namesake");
  chmod((target + "/configuration/sub/mine.txt").c_str(), 0444);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  ExpectSuccessKeeping(Install("brisko"), "Brisko", target, before);
  ExpectInstalled(target, "brisko", {".keep", "sub", "sub\\mine.txt"});
  EXPECT_EQ(ReadFile(target + "/configuration/.keep"), "a dot file");
  EXPECT_EQ(ReadFile(target + "/configuration/sub/mine.txt"), "read-only, no namesake");
  EXPECT_FALSE(PathExists(target + "/configuration/user-added.txt"));
  EXPECT_FALSE(PathExists(target + "/configuration/sub/deep.txt"));
}

// Names that code page 936 lacks (a Latin letter, Hangul, a character
// outside the Basic Multilingual Plane), which Windows lists by their short
// names, beside their ASCII twin: their read-only files and dot entries are
// put back alike, by their long names, and an earlier kept folder that holds
// them rotates out whole.
TEST_F(InstallTest, NamesTheCodePageLacksAreKeptAsTheirAsciiTwins) {
  std::string target = PrepareTarget(false);
  const std::string old = target + "/configuration";
  std::vector<std::string> kept = {"sub"};
  const std::string oldest = target + "/configuration.before-Miravel-20200101-0800";
  for (const std::string n : {"S\u00F8ren", "\uC74C\uC545", "\U0001F3B5", "Soren"}) {
    for (const std::string& folder : {old, oldest}) {
      MakeDirs(folder + "/." + n + "/deeper");
      MakeDirs(folder + "/sub");
      WriteFile(folder + "/" + n + ".cfg", "read-only " + n);
      chmod((folder + "/" + n + ".cfg").c_str(), 0444);
      WriteFile(folder + "/." + n + "/deeper/in.txt", "in a dot folder " + n);
      WriteFile(folder + "/sub/." + n, "a dot file " + n);
      WriteFile(folder + "/plain " + n + ".txt", "not kept " + n);
    }
    kept.insert(kept.end(), {n + ".cfg", "." + n, "." + n + "\\deeper", "." + n + "\\deeper\\in.txt",
                             "sub\\." + n});
  }
  for (const char* stamp : {"20200102-0800", "20200103-0800"}) {
    MakeDirs(target + "/configuration.before-Miravel-" + stamp);
  }
  TreeState before = ReadTree(old);
  StartPlayer();
  ExpectSuccessKeeping(Install("brisko"), "Brisko", target, before);
  ExpectInstalled(target, "brisko", kept);
  for (const std::string n : {"S\u00F8ren", "\uC74C\uC545", "\U0001F3B5", "Soren"}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ReadFile(old + "/" + n + ".cfg"), "read-only " + n);
    EXPECT_EQ(ReadFile(old + "/." + n + "/deeper/in.txt"), "in a dot folder " + n);
    EXPECT_EQ(ReadFile(old + "/sub/." + n), "a dot file " + n);
  }
  EXPECT_FALSE(PathExists(oldest)) << "the oldest kept folder is not gone whole";
  EXPECT_EQ(NamesBeginning(target, "configuration.before-").size(), 3u);
}

// Without an old configuration nothing is kept: the two boxes, as ever.
TEST_F(InstallTest, WithoutAnOldConfigurationTheTwoBoxesAreAll) {
  MakeDirs(PerUserFolder());
  MakeDirs(PlayerFolder());
  WriteFile(PlayerFolder() + "/user_profiles_enabled", "");
  StartPlayer();
  ExpectSuccessBoxes(Install("tavisk"), "Tavisk");
  ExpectInstalled(PerUserFolder(), "tavisk");
  EXPECT_TRUE(NamesBeginning(PerUserFolder(), "configuration.").empty());
}

// An aside folder that a stopped earlier run left (staged here as that run
// leaves it) is never lost. With nothing in its place it goes back first and
// is then kept like any replaced configuration.
TEST_F(InstallTest, AnEarlierRunsAsideWithNothingInItsPlaceIsPutBackAndKept) {
  std::string target = PrepareTarget(true);
  ASSERT_EQ(rename((target + "/configuration").c_str(), (target + "/configuration.installer-old").c_str()), 0);
  TreeState before = ReadTree(target + "/configuration.installer-old");
  StartPlayer();
  ExpectSuccessKeeping(Install("brisko", Trigger::Enter, EachBoxAfterTheLastStep(target, "Brisko")),
                       "Brisko", target, before);
  ExpectInstalled(target, "brisko");
}

// Beside a configuration it stays as it is, and the user is told where it
// is and how to bring it back once the install is done: no box waits
// between the first change and the last.
TEST_F(InstallTest, AnEarlierRunsAsideBesideAConfigurationIsNamedAndLeftAlone) {
  std::string target = PrepareTarget(true);
  MakeDirs(target + "/configuration.installer-old/sub");
  WriteFile(target + "/configuration.installer-old/Core.cfg", "the settings of long ago");
  WriteFile(target + "/configuration.installer-old/sub/deep.txt", "deep and old");
  TreeState earlier = ReadTree(target + "/configuration.installer-old");
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  std::vector<Record> boxes =
      Install("miravel", Trigger::Enter, EachBoxAfterTheLastStep(target, "Miravel"));
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].at("title"), "重要提示，请一定看完。");
  EXPECT_EQ(boxes[0].at("icon"), "warning");
  EXPECT_EQ(boxes[0].at("text"),
            "在foobar2000的配置文件夹旁边，有以前安装时留下的配置，本次安装不会改动它。"
            "它完整地保存在以下文件夹中：\r\n\r\n" +
                WindowsTarget(target) + "\\configuration.installer-old" +
                "\r\n\r\n如需恢复这份配置，请关闭Foobar2000播放器，删除旁边的configuration文件夹，"
                "再把上面的文件夹改名为configuration。");
  ExpectSuccessKeeping({boxes.begin() + 1, boxes.end()}, "Miravel", target, before);
  EXPECT_EQ(ReadTree(target + "/configuration.installer-old"), earlier);
  EXPECT_EQ(NamesBeginning(target, "configuration.installer-old"),
            std::vector<std::string>{"configuration.installer-old"});
}

// The scheme's global hotkeys are tried once the player has closed. Another
// program holds some combinations for the whole install: one of Brisko's is
// named after "恭喜", with its action, in the box that names the kept folder;
// one that Brisko does not use is not named; with none of Brisko's held the
// box says nothing of hotkeys.
// The files and the other boxes are as in any install.
struct HotkeyCase {
  const char* name;
  std::vector<std::string> held;  // the other program's --hotkey arguments
  const char* told;               // the held lines that the box names; none: no box
};

void PrintTo(const HotkeyCase& c, std::ostream* os) { *os << c.name; }

class HeldHotkeys : public InstallTest, public testing::WithParamInterface<HotkeyCase> {};

const char kHeldHead[] =
    "本方案的以下全局快捷键已被其他程序（或Windows本身）占用，在Foobar2000播放器中按下它们将不起作用：\r\n\r\n";
const char kHeldTail[] =
    "\r\n您可以关闭占用这些快捷键的程序，再启动Foobar2000播放器；也可以在Foobar2000播放器的"
    "参数选项中打开“键盘快捷键”，为这些功能另选其他的组合键。";

TEST_P(HeldHotkeys, AreNamedAfterTheCongratulation) {
  const HotkeyCase& c = GetParam();
  std::string target = PrepareTarget(false);
  TreeState before = ReadTree(target + "/configuration");
  if (!c.held.empty()) {
    others_.push_back(std::make_unique<Player>(root_ + "/holder", "holder.exe", c.held));
    ASSERT_TRUE(others_[0]->Running()) << "the other program could not take its combinations";
  }
  StartPlayer();
  std::vector<Record> boxes = Install("brisko");
  ExpectSuccessKeeping(boxes, "Brisko", target, before, true,
                       c.told ? kHeldHead + std::string(c.told) + kHeldTail : "");
  ExpectInstalled(target, "brisko");
  if (!c.held.empty()) {
    EXPECT_TRUE(others_[0]->Running()) << "the program that holds the combinations was ended";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldHotkeys,
    testing::Values(
        // Ctrl+Alt+Home (MOD_CONTROL | MOD_ALT, VK_HOME), and Ctrl+Alt+Q,
        // which Brisko does not use.
        HotkeyCase{"OneOfTheSchemesAndAnother", {"--hotkey", "3", "36", "--hotkey", "3", "81"},
                   "Ctrl+Alt+Home：暂停和继续\r\n"},
        // Ctrl+; (VK_OEM_1) and Ctrl+Shift+Y, Brisko's last two, named in the list's order.
        HotkeyCase{"TwoOfTheSchemes", {"--hotkey", "2", "186", "--hotkey", "6", "89"},
                   "Ctrl+Shift+Y：添加文件夹\r\nCtrl+;：退出主程序\r\n"},
        HotkeyCase{"OnlyAnother", {"--hotkey", "3", "81"}, nullptr},
        HotkeyCase{"NoneHeld", {}, nullptr}),
    [](const testing::TestParamInfo<HotkeyCase>& info) { return std::string(info.param.name); });

// Each failure shows one message and leaves the old configuration as it was.
class FailureOfEachScheme : public InstallTest, public testing::WithParamInterface<const char*> {};

TEST_P(FailureOfEachScheme, AReadOnlyNamesakeFailsAndTheOldConfigurationComesBack) {
  std::string target = PrepareTarget(false);
  chmod((target + "/configuration/Core.cfg").c_str(), 0444);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  ExpectOneFailureBox(Install(GetParam(), Trigger::Enter, NoPlayerAtAnyBox(PlayerFolder())));
  EXPECT_EQ(ReadTree(target + "/configuration"), before);
  for (const std::string& name : ListFolder(target)) {
    EXPECT_EQ(name.find(".installer-old"), std::string::npos) << "left behind: " << name;
  }
  // The old configuration is back, and so is the player.
  ExpectStartedAgain(*player_);
}

INSTANTIATE_TEST_SUITE_P(Schemes, FailureOfEachScheme, testing::ValuesIn(kSchemeFolders),
                         FolderParamName);

// Payloads spoiled each way (the extraction answers 0 for each, and the
// check of the files on disk would catch what it let through): one "抱歉",
// the old configuration back byte for byte. A payload that no
// longer matches the digest built into the installer is refused before the
// player is ended, and so is one whose digest is missing or cut short.
struct DamageCase {
  const char* scheme;
  bool digestCatches;  // the digest check refuses the payload
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.scheme; }

class DamagedPayload : public InstallTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedPayload, FailsAndTheOldConfigurationComesBack) {
  const DamageCase& c = GetParam();
  std::string target = PrepareTarget(true);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  ExpectOneFailureBox(Install(c.scheme));
  EXPECT_EQ(ReadTree(target + "/configuration"), before);
  EXPECT_EQ(ReadFile(target + "/outside.txt"), "beside the configuration");
  for (const std::string& name : ListFolder(target)) {
    EXPECT_EQ(name.find(".installer-old"), std::string::npos) << "left behind: " << name;
  }
  EXPECT_EQ(player_->Running(), c.digestCatches)
      << (c.digestCatches ? "the player was ended for a payload that was never going to install"
                          : "the player still runs");
  if (c.digestCatches) {
    EXPECT_FALSE(PathExists(TempArchive())) << "a refused payload was written out";
    ExpectOnlyTheOriginalPlayer();
  } else {
    ExpectStartedAgain(*player_);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPayload,
    testing::Values(DamageCase{"damaged", false},          // deflate data that cannot be decoded
                    DamageCase{"damaged-flip", false},     // stored data changed, headers intact
                    DamageCase{"damaged-crc", false},      // a wrong CRC-32 in both headers
                    DamageCase{"damaged-local", false},    // a local header that differs
                    DamageCase{"damaged-central", false},  // a damaged later central record
                    DamageCase{"spoiled", true},           // changed after the build
                    DamageCase{"digest-missing", true},    // whole, but no digest to check
                    DamageCase{"digest-short", true}),     // whole, a digest of 31 bytes
    [](const testing::TestParamInfo<DamageCase>& info) {
      std::string name = info.param.scheme;
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

// Another program of the user rewrites %TEMP%\configuration.zip with
// another scheme's archive, as often as it can, for the whole install of a
// large payload. What is installed is the installer's own payload, whose
// digest it checked, never what lies in the temporary folder.
TEST_F(InstallTest, TheTemporaryFolderCannotChangeWhatIsInstalled) {
  std::string target = PrepareTarget(false);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  std::string other = GetPaths().testDist + "/../../variants/brisko/configuration.zip";
  ASSERT_TRUE(PathExists(other)) << other;
  std::string ready = root_ + "/swap.ready";
  WineProcess swapper(GetPaths().helpers + "/swapfile.exe",
                      {"--target", WindowsPath(TempArchive()), "--source", WindowsPath(other),
                       "--ready", WindowsPath(ready), "--for-ms", "600000"});
  ASSERT_TRUE(WaitUntil([&] { return PathExists(ready); }, StartTimeoutMs()));
  std::vector<Record> boxes = Install("held");
  swapper.Kill();
  ExpectSuccessKeeping(boxes, "Held", target, before);
  TreeState installed = ReadTree(target + "/configuration");
  std::vector<std::string> names;
  for (const auto& [name, state] : installed) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.cfg", "big.bin", "z.cfg"}));
  EXPECT_EQ(ReadFile(target + "/configuration/a.cfg"), "the first file of the held scheme\n");
  EXPECT_EQ(ReadFile(target + "/configuration/z.cfg"), "the last file of the held scheme\n");
}

// A second player keeps running after the first is ended: swapping the
// folder under it would be undone when it exits and writes its settings.
// Both players stay when asked to close; one of them is ended.
TEST_F(InstallTest, ASecondPlayerThatKeepsRunningStopsTheInstall) {
  std::string target = PrepareTarget(true);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer({"--on-close", "ignores"});
  others_.push_back(std::make_unique<Player>(root_ + "/second", "foobar2000.exe",
                                             std::vector<std::string>{"--on-close", "ignores"}));
  ASSERT_TRUE(others_[0]->Running());
  ExpectOneFailureBox(Install("brisko"));
  EXPECT_EQ(ReadTree(target + "/configuration"), before);
  EXPECT_TRUE(player_->Running() || others_[0]->Running()) << "both players were ended";
  EXPECT_FALSE(PathExists(TempArchive()));
}

// The players are asked to close, as the user would close them, before any
// is ended: a player that closes saves what it holds (here a file beside the
// configuration folder) and ends with its own exit code. One that stays (it
// ignores the request, or asks the user a question of its own) is ended
// after the wait, with exit code 0, and the install goes on.
struct ClosingCase {
  const char* name;
  std::vector<std::string> behaviour;  // the stand-in's options
  bool perUser;
  bool closesItself;
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class ClosingPlayer : public InstallTest, public testing::WithParamInterface<ClosingCase> {};

constexpr char kPlayerCode[] = "7";

TEST_P(ClosingPlayer, IsAskedToCloseAndEndedOnlyWhenItStays) {
  const ClosingCase& c = GetParam();
  std::string target = PrepareTarget(c.perUser);
  const TreeState before = ReadTree(target + "/configuration");
  const std::string saved = target + "/playlists-saved-on-close.txt";
  const std::string asked = root_ + "/asked";
  std::vector<std::string> args = c.behaviour;
  for (std::string& arg : args) {
    if (arg == "SAVED") arg = WindowsPath(saved);
  }
  args.insert(args.end(), {"--asked", WindowsPath(asked), "--exit-code", kPlayerCode});
  StartPlayer(args);

  ExpectSuccessKeeping(Install("brisko", Trigger::AltN), "Brisko", target, before);
  std::optional<int> code = player_->WaitExit(5000);
  ASSERT_TRUE(code.has_value()) << "the player still runs";
  EXPECT_TRUE(PathExists(asked)) << "the player was never asked to close";
  if (c.closesItself) {
    EXPECT_EQ(*code, std::atoi(kPlayerCode)) << "the player was ended, not closed";
    EXPECT_EQ(ReadFile(saved), "saved by the player");
  } else {
    EXPECT_EQ(*code, 0) << "the player closed although it stays when asked";
  }
  ExpectInstalled(target, "brisko");
  EXPECT_EQ(ReadFile(target + "/outside.txt"), "beside the configuration");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingPlayer,
    testing::Values(
        ClosingCase{"SavesAndCloses", {"--on-close", "saves", "SAVED"}, true, true},
        // Minimised to the notification area: no window on screen.
        ClosingCase{"HiddenSavesAndCloses", {"--hidden", "--on-close", "saves", "SAVED"}, false, true},
        ClosingCase{"IgnoresTheRequest", {"--on-close", "ignores"}, true, false},
        ClosingCase{"AnswersWithABoxOfItsOwn", {"--on-close", "asks"}, false, false}),
    [](const testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

// Every player is asked, not only the one that would be ended.
TEST_F(InstallTest, EveryPlayerIsAskedToClose) {
  std::string target = PrepareTarget(true);
  const TreeState before = ReadTree(target + "/configuration");
  const std::string first = target + "/first-saved.txt", second = target + "/second-saved.txt";
  StartPlayer({"--on-close", "saves", WindowsPath(first), "--exit-code", kPlayerCode});
  others_.push_back(std::make_unique<Player>(
      root_ + "/second", "foobar2000.exe",
      std::vector<std::string>{"--on-close", "saves", WindowsPath(second), "--exit-code", kPlayerCode}));
  ExpectSuccessKeeping(Install("miravel"), "Miravel", target, before);
  for (Player* player : {player_.get(), others_[0].get()}) {
    std::optional<int> code = player->WaitExit(5000);
    ASSERT_TRUE(code.has_value()) << player->Folder() << ": the player still runs";
    EXPECT_EQ(*code, std::atoi(kPlayerCode)) << player->Folder() << ": ended, not closed";
  }
  EXPECT_EQ(ReadFile(first), "saved by the player");
  EXPECT_EQ(ReadFile(second), "saved by the player");
  ExpectInstalled(target, "miravel");
}

// While the installer waits for a player to close, its window answers (so
// Windows never offers to end it), its buttons are greyed, and nothing a user
// does starts a second install or ends the program half-way. What the user
// does must fall within the wait: the points are read beforehand, and the
// player must still run afterwards.
TEST_F(InstallTest, WhileAPlayerIsAskedTheWindowAnswersAndTakesNoCommand) {
  std::string target = PrepareTarget(false);
  const TreeState before = ReadTree(target + "/configuration");
  const std::string asked = root_ + "/asked";
  StartPlayer({"--on-close", "ignores", "--asked", WindowsPath(asked)});
  run_ = std::make_unique<InstallerRun>("tavisk");
  ASSERT_TRUE(run_->WaitForWindow());
  std::optional<Point> install = run_->CentreOf(kIdInstall), cancel = run_->CentreOf(kIdCancel);
  std::vector<Record> closeBox = Probe({"closebox", run_->Hwnd()});
  ASSERT_TRUE(install && cancel && !closeBox.empty());
  run_->Activate();
  PressKeys("alt+n");
  ASSERT_TRUE(WaitUntil([&] { return PathExists(asked); }, StartTimeoutMs(), 20))
      << "the player was never asked to close";

  // The user's inputs first: xdotool is quick, so they fall within the
  // 10 s wait unless the machine is very busy.
  ClickAt(install->x, install->y);
  ClickAt(cancel->x, cancel->y);
  ClickAt(install->x, install->y, 2);
  PressKeys("Return space alt+n Tab Return Tab space Tab Tab Return alt+q Escape alt+F4");
  ClickAt(std::atoi(closeBox[0].at("x").c_str()), std::atoi(closeBox[0].at("y").c_str()));
  const bool inputsInTheWait = player_->Running();
  if (!inputsInTheWait) {
    GTEST_SKIP() << "the wait for the player ended before the inputs were all sent: this run "
                    "cannot tell what they did during the wait";
  }
  std::vector<Record> responds = Probe({"responds", run_->Hwnd()});
  const bool probedInTheWait = player_->Running();
  ASSERT_TRUE(run_->Running()) << "the installer ended while it waited for the player";
  if (probedInTheWait) {
    ASSERT_FALSE(responds.empty());
    EXPECT_EQ(responds[0].at("responds"), "1") << "the window does not answer while it waits";
  }
  // Whether or not the machine let them fall within the wait, the inputs
  // must give one install and its boxes, nothing more (checked below).
  if (!probedInTheWait) {
    std::cout << "note: the wait for the player ended before the window was probed\n";
  }
  for (const Record& child : Probe({"children", run_->Hwnd()})) {
    int id = std::atoi(child.at("id").c_str());
    if (id == kIdInstall || id == kIdCancel) {
      EXPECT_EQ(child.at("enabled"), "0") << "button " << id << " can still be pressed";
    }
  }

  std::vector<Record> boxes = AnswerMessageBoxes(*run_);
  std::optional<int> code = run_->WaitExit();
  ASSERT_TRUE(code.has_value()) << "the installer did not end";
  EXPECT_EQ(*code, 0);
  ExpectSuccessKeeping(boxes, "Tavisk", target, before);
  EXPECT_FALSE(player_->Running());
  ExpectInstalled(target, "tavisk");
}

// A file of the new folder that another program holds open without sharing
// deletion keeps the failed install's folder from going. Held for a second,
// the restore waits it out; held for good, the user is told where the old
// configuration is, and it is all there.
class HeldFileTest : public InstallTest {
 protected:
  // Starts a program that creates and holds the scheme's last file as soon
  // as the extraction has begun the file before it, so the extraction fails.
  void HoldLastFile(const std::string& target, const std::string& releaseAfterMs) {
    ready_ = root_ + "/held.ready";
    std::vector<std::string> args = {"--after", WindowsPath(target + "/configuration/big.bin"),
                                     "--hold", WindowsPath(target + "/configuration/z.cfg"),
                                     "--ready", WindowsPath(ready_)};
    if (!releaseAfterMs.empty()) {
      // Counted from the restore's start (it removes big.bin first): the
      // extraction before it, whose files are each flushed to the disk, takes
      // as long as the disk needs.
      args.insert(args.end(), {"--release-after", releaseAfterMs, "--counting-from-gone",
                               WindowsPath(target + "/configuration/big.bin")});
    }
    holder_ = std::make_unique<WineProcess>(GetPaths().helpers + "/holdfile.exe", args);
  }
  void TearDown() override {
    holder_.reset();
    InstallTest::TearDown();
  }
  std::string ready_;
  std::unique_ptr<WineProcess> holder_;
};

TEST_F(HeldFileTest, HeldForASecondTheRestoreWaitsItOut) {
  std::string target = PrepareTarget(true);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  HoldLastFile(target, "1000");
  ExpectOneFailureBox(Install("held"));
  ASSERT_TRUE(PathExists(ready_)) << "the file was never held";
  EXPECT_EQ(ReadTree(target + "/configuration"), before);
  for (const std::string& name : ListFolder(target)) {
    EXPECT_EQ(name.find(".installer-old"), std::string::npos) << "left behind: " << name;
  }
}

TEST_F(HeldFileTest, HeldForGoodTheUserIsToldWhereTheOldConfigurationIs) {
  std::string target = PrepareTarget(true);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  HoldLastFile(target, "");
  std::vector<Record> boxes = Install("held");
  ASSERT_TRUE(PathExists(ready_)) << "the file was never held";
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].at("title"), "抱歉");
  EXPECT_EQ(boxes[0].at("text"), kFailure);
  EXPECT_EQ(boxes[0].at("icon"), "error");
  EXPECT_EQ(boxes[1].at("icon"), "warning");
  std::string aside = target + "/configuration.installer-old";
  std::string asideWindows = Probe({"folders"})[0].at("appdata") +
                             "\\foobar2000\\configuration.installer-old";
  EXPECT_EQ(boxes[1].at("title"), "重要提示，请一定看完。");
  EXPECT_EQ(boxes[1].at("text"),
            "您原来的foobar2000配置没有丢失，但未能放回原处。它完整地保存在以下文件夹中：\r\n\r\n" +
                asideWindows +
                "\r\n\r\n请关闭Foobar2000播放器，删除旁边的configuration文件夹，"
                "再把上面的文件夹改名为configuration，即可恢复原来的配置。");
  EXPECT_EQ(ReadTree(aside), before) << "the old configuration is not whole in " << aside;
}

TEST_F(InstallTest, AFullDiskFailsAndTheOldConfigurationComesBack) {
  std::string target = PerUserFolder();
  MakeDirs(target);
  if (mount("tmpfs", target.c_str(), "tmpfs", 0, "size=48k,mode=0777") != 0) {
    GTEST_SKIP() << "this machine does not let the tests mount a small file system";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{target};
  PrepareTarget(true);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  ExpectOneFailureBox(Install("tavisk"));
  EXPECT_EQ(ReadTree(target + "/configuration"), before);
}

TEST_F(InstallTest, LinksInTheOldConfigurationLeaveWhatTheyPointTo) {
  std::string target = PrepareTarget(false);
  std::string elsewhere = root_ + "/elsewhere";
  MakeDirs(elsewhere + "/inner");
  MakeDirs(elsewhere + "/empty");
  WriteFile(elsewhere + "/precious.txt", "not the installer's");
  WriteFile(elsewhere + "/inner/also.txt", "nor this");
  // Under Wine a link opens as what it points to: a link to a file, or to an
  // empty folder, is where a careless deletion would do harm.
  struct Link {
    const char* name;
    std::string to;
  } links[] = {{"linked-folder", elsewhere + "/inner"},
               {"linked-empty-folder", elsewhere + "/empty"},
               {"linked-file.cfg", elsewhere + "/precious.txt"},
               {".linked-dot", elsewhere + "/precious.txt"}};
  for (const Link& link : links) {
    ASSERT_EQ(symlink(link.to.c_str(), (target + "/configuration/" + link.name).c_str()), 0);
  }
  StartPlayer();
  std::vector<Record> boxes = Install("ostalu");
  ASSERT_EQ(boxes.size(), 3u);
  ExpectCongratulation(boxes[0], "小Ostalu-");
  ExpectNotice(boxes[2]);
  EXPECT_EQ(ReadFile(elsewhere + "/precious.txt"), "not the installer's");
  EXPECT_EQ(ReadFile(elsewhere + "/inner/also.txt"), "nor this");
  EXPECT_TRUE(PathExists(elsewhere + "/empty"));
  struct stat st;
  ASSERT_EQ(stat((elsewhere + "/precious.txt").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR) << "attributes were changed through a link";
  EXPECT_TRUE(PathExists(target + "/configuration/Core.cfg"));
}

// Puts a link to `to` in place of folder/name the moment that entry is
// renamed away, as another program watching the folder could.
class LinkInPlaceWhenMoved {
 public:
  LinkInPlaceWhenMoved(const std::string& folder, const std::string& name, const std::string& to)
      : fd_(inotify_init1(IN_NONBLOCK)) {
    if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM) < 0) return;
    thread_ = std::thread([this, folder, name, to] {
      // Ahead of every other thread on the machine once the event comes:
      // the installer makes the new folder right after the rename.
      sched_param realtime = {};
      realtime.sched_priority = sched_get_priority_max(SCHED_FIFO);
      pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime);
      alignas(inotify_event) char buffer[4096];
      while (!stop_) {
        pollfd wait = {fd_, POLLIN, 0};
        if (poll(&wait, 1, 50) <= 0) continue;
        ssize_t length = read(fd_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
          const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          if (event->len && name == event->name && !planted_) {
            planted_ = symlink(to.c_str(), (folder + "/" + name).c_str()) == 0;
            stop_ = true;
          }
        }
      }
    });
  }
  ~LinkInPlaceWhenMoved() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool Planted() const { return planted_; }

 private:
  int fd_;
  std::atomic<bool> stop_{false}, planted_{false};
  std::thread thread_;
};

// A link put where the old configuration was, between its setting aside and
// the extraction: nothing is written through it, the install fails with one
// "抱歉", and the old configuration is whole. Wine cannot remove a Unix link
// (docs/wine-host-services.md), so there the old configuration stays in its
// aside folder, which the second box names; a junction on Windows is removed
// and the old configuration goes back.
TEST_F(InstallTest, ALinkInPlaceOfTheConfigurationIsNeverWrittenThrough) {
  std::string elsewhere = root_ + "/elsewhere";
  MakeDirs(elsewhere);
  WriteFile(elsewhere + "/precious.txt", "not the installer's");
  TreeState outside = ReadTree(elsewhere);
  std::string target;
  TreeState before;
  std::vector<Record> boxes;
  bool planted = false;
  // The link must come before the installer's next step; a run where it
  // came too late is an ordinary install, and the next one tries again.
  for (int attempt = 0; attempt < 3 && !planted; ++attempt) {
    run_.reset();
    player_.reset();
    RemoveTree(PlayerFolder());
    target = PrepareTarget(false);
    before = ReadTree(target + "/configuration");
    StartPlayer();
    LinkInPlaceWhenMoved link(target, "configuration", elsewhere);
    boxes = Install("brisko");
    planted = link.Planted();
  }
  struct Unlink {
    std::string path;
    ~Unlink() { unlink(path.c_str()); }
  } unlinkAtEnd{target + "/configuration"};
  if (!planted) GTEST_SKIP() << "the installer made the folder before the link could be put there";
  EXPECT_EQ(ReadTree(elsewhere), outside) << "written through the link";
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].at("title"), "抱歉");
  EXPECT_EQ(boxes[0].at("text"), kFailure);
  struct stat link;
  if (lstat((target + "/configuration").c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].at("text").find(WindowsTarget(target) + "\\configuration.installer-old\r\n"),
              std::string::npos);
    EXPECT_EQ(ReadTree(target + "/configuration.installer-old"), before);
  } else {
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ReadTree(target + "/configuration"), before);
  }
}

TEST_F(InstallTest, OnlyTheRealPlayerIsEnded) {
  // An unrelated program whose window happens to carry the player's file name.
  others_.push_back(std::make_unique<Player>(root_ + "/other", "other.exe",
                                             std::vector<std::string>{"--title", "foobar2000.exe"}));
  std::string target = PrepareTarget(false);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  ExpectSuccessKeeping(Install("miravel"), "Miravel", target, before);
  EXPECT_TRUE(player_->WaitExit(5000).has_value());
  EXPECT_TRUE(others_[0]->Running()) << "an unrelated program was ended";
  ExpectInstalled(target, "miravel");
}

// The second click of a double click arrives while the first one's install
// runs; it must not start another one under the first one's messages.
TEST_F(InstallTest, ADoubleClickInstallsOnce) {
  std::string target = PrepareTarget(false);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  ExpectSuccessKeeping(Install("brisko", Trigger::DoubleClick), "Brisko", target, before);
  ExpectInstalled(target, "brisko");
}

TEST_F(InstallTest, APlayerHoldingItsFilesIsWaitedFor) {
  std::string target = PrepareTarget(false);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer({"--hold", WindowsPath(target + "/configuration/Core.cfg")});
  ExpectSuccessKeeping(Install("brisko", Trigger::AltN), "Brisko", target, before);
  ExpectInstalled(target, "brisko");
}

// The Linux processes whose command line holds `text`.
// Only the processes of this test's prefix: another lane's test, in a prefix
// of its own, may start the same program meanwhile (an elevated copy was
// once counted that way).
std::set<int> ProcessesWith(const std::string& text) {
  std::set<int> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const std::string ownPrefix = std::string("WINEPREFIX=") + GetPaths().prefix;
  while (dirent* entry = readdir(proc)) {
    int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    std::string line = ReadFile(dir + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(text) == std::string::npos) continue;
    std::string environment = ReadFile(dir + "/environ");
    std::replace(environment.begin(), environment.end(), '\0', '\n');
    if (("\n" + environment).find("\n" + ownPrefix + "\n") != std::string::npos) found.insert(pid);
  }
  closedir(proc);
  return found;
}

// Every process that shows `text` in its command line while the watch runs.
class ProcessWatch {
 public:
  explicit ProcessWatch(std::string text)
      : text_(std::move(text)), thread_([this] {
          while (!stop_) {
            for (int pid : ProcessesWith(text_)) seen_.insert(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~ProcessWatch() { Stop(); }
  size_t Seen() {
    Stop();
    return seen_.size();
  }

 private:
  void Stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
  }
  std::string text_;
  std::set<int> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A portable player in a folder this user cannot write, as under Program
// Files, is handed to an elevated copy only when no account but the
// system's could move or change the folder meanwhile. Under Wine every
// folder belongs to the user (docs/wine-host-services.md): the installer
// says why it does not ask for administrator rights, starts no elevated
// copy and changes nothing.
TEST_F(InstallTest, AnUnwritableFolderThatTheUserOwnsIsNotHandedToAnElevatedCopy) {
  std::string target = PrepareTarget(false);
  StartPlayer();
  TreeState before = ReadTree(target + "/configuration");
  ASSERT_EQ(chmod(target.c_str(), 0555), 0);
  struct Writable {
    std::string path;
    ~Writable() { chmod(path.c_str(), 0755); }
  } writable{target};
  ProcessWatch elevated("--elevated-install ");
  std::vector<Record> boxes = Install("tavisk", Trigger::AltN);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].at("title"), "抱歉");
  EXPECT_EQ(boxes[0].at("icon"), "error");
  EXPECT_EQ(boxes[0].at("text"),
            "安装需要管理员权限才能修改foobar2000的配置文件夹：\r\n\r\n" + WindowsTarget(target) +
                "\r\n\r\n但这个文件夹或它的某一级上级文件夹属于其他帐户，或者其他帐户也可以移动、删除、"
                "更改它或将在其中新建的文件。以管理员权限在这样的文件夹中安装并不安全，配置没有任何改动。"
                "\r\n\r\n请把foobar2000播放器移到您自己的文件夹中（例如“文档”），"
                "或请管理员去掉其他帐户对这个文件夹的写入权限，然后重新运行本安装程序。");
  EXPECT_EQ(elevated.Seen(), 0u) << "elevated copies started";
  EXPECT_EQ(ReadTree(target + "/configuration"), before);
  EXPECT_TRUE(player_->Running()) << "the player was ended although nothing could be installed";
  ExpectOnlyTheOriginalPlayer();
  EXPECT_EQ(ListFolder(target), (std::vector<std::string>{".ready", "configuration",
                                                           "foobar2000.exe", "outside.txt"}));
}

// The elevated copy as the installer that hands its work over starts it.
// Under Wine there is no elevation: a probe does what that installer does
// (the handoff event, the claim, the private command line with the token
// and the portable player's folder) while a first installer's window is
// open. The copy takes the work over, closes the player, installs, keeps
// the old configuration, shows the boxes and ends.
class ElevatedCopy : public InstallTest {
 protected:
  void TakesOverAndInstalls();
};

TEST_F(ElevatedCopy, TakesOverAndInstallsAsItsStarterStartsIt) { TakesOverAndInstalls(); }

// The same for a player in a folder whose name code page 936 lacks: the copy
// holds and compares the levels by their long names, as the normal run
// installs there (the handed folder is given in its long form).
TEST_F(ElevatedCopy, InstallsIntoAFolderWhoseNameTheCodePageLacks) {
  playerName_ = "S\u00F8ren";
  TakesOverAndInstalls();
}

void ElevatedCopy::TakesOverAndInstalls() {
  std::string target = PrepareTarget(false);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  run_ = std::make_unique<InstallerRun>("tavisk");
  ASSERT_TRUE(run_->WaitForWindow()) << "the first installer showed no window";
  std::string starterText;
  int starterResult = -1;
  std::atomic<bool> starterEnded{false};
  std::thread starter([&] {
    starterText = ProbeText({"handoff", WindowsPath(InstallerPath("tavisk")), WindowsTarget(target)},
                            &starterResult);
    starterEnded = true;
  });
  auto afterTheLastStep = EachBoxAfterTheLastStep(target, LoadScheme("tavisk").name);
  // The copy holds the player's folder and every level above it from its
  // check to its end: another program cannot rename them meanwhile.
  const std::string parent = target.substr(0, target.rfind('/'));
  auto renamedByAnother = [](const std::string& folder) {
    std::vector<Record> tried = Probe({"tryrename", WindowsPath(folder)});
    return tried.size() == 1 && tried[0].at("renamed") == "1";
  };
  auto atEachBox = [&](const Record& box) {
    afterTheLastStep(box);
    EXPECT_FALSE(renamedByAnother(target)) << "the player's folder was renamed at a box";
    EXPECT_FALSE(renamedByAnother(parent)) << "the folder above the player's was renamed at a box";
  };
  std::vector<Record> boxes = AnswerBoxesOf("", [&] { return starterEnded.load(); }, 5, atEachBox);
  starter.join();
  ASSERT_EQ(starterResult, 0) << starterText;
  std::vector<Record> ending = Records(starterText);
  ASSERT_EQ(ending.size(), 1u) << starterText;
  EXPECT_EQ(ending[0].at("handedover"), "1") << "the copy did not set the handoff event";
  EXPECT_EQ(ending[0].at("exit"), "0");
  ExpectSuccessKeeping(boxes, LoadScheme("tavisk").name, target, before);
  EXPECT_TRUE(player_->WaitExit(5000).has_value()) << "the player still runs";
  ExpectInstalled(target, "tavisk");
  EXPECT_EQ(ReadFile(target + "/outside.txt"), "beside the configuration");
  // Let go once the copy has ended.
  EXPECT_TRUE(renamedByAnother(target)) << "the player's folder is still held";
  EXPECT_TRUE(renamedByAnother(parent)) << "the folder above is still held";
}

// A player that the user starts again while the boxes show is left alone:
// it stays the only one that runs from the path.
TEST_F(InstallTest, APlayerTheUserStartedBeforeTheLastBoxStaysTheOnlyOne) {
  std::string target = PrepareTarget(false);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  std::unique_ptr<Player> again;
  std::vector<Record> boxes = Install("brisko", Trigger::Enter, [&](const Record&) {
    if (!again) again = std::make_unique<Player>(PlayerFolder());
  });
  ExpectSuccessKeeping(boxes, "Brisko", target, before);
  EXPECT_TRUE(player_->WaitExit(5000).has_value()) << "the player still runs";
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->Running()) << "the player the user started was ended";
  std::vector<Record> running = PlayersFrom(PlayerFolder() + "/foobar2000.exe");
  ASSERT_EQ(running.size(), 1u) << "players running from " << PlayerFolder();
}

// Cancel closes nothing, so it starts nothing.
TEST_F(InstallTest, CancelStartsNoPlayer) {
  std::string target = PrepareTarget(false);
  TreeState before = ReadTree(target + "/configuration");
  StartPlayer();
  run_ = std::make_unique<InstallerRun>("brisko");
  ASSERT_TRUE(run_->WaitForWindow());
  run_->Activate();
  PressKeys("Escape");
  std::optional<int> code = run_->WaitExit();
  ASSERT_TRUE(code.has_value()) << "the installer did not end";
  EXPECT_EQ(*code, 0);
  ExpectOnlyTheOriginalPlayer();
  EXPECT_EQ(ReadTree(target + "/configuration"), before);
}

}  // namespace
}  // namespace e2e
