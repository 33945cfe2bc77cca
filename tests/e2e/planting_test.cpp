// DLLs planted beside the installer: a download folder can hold files named
// like Windows DLLs that Windows components load by name, and the installer
// may run with administrator rights there. None of them may be loaded.
// WINEDLLOVERRIDES=<name>=n,b makes Wine look for a file of the name along
// the program's DLL search first, as Windows does for DLLs that are not known
// DLLs; a stand-in player started from the same folder shows that the
// planting works at all.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "scenario.h"

namespace e2e {
namespace {

// DLLs that Windows components load by name once the program runs. Wine
// can show only those loaded with LoadLibrary after the start: it has no
// known DLLs, so the imports and delay-loaded imports of its own DLLs
// (version.dll and shcore.dll of user32 and shlwapi, msimg32.dll of the
// common controls) are taken from the program's folder whatever the program
// does (docs/wine-host-services.md).
const char* const kPlantedNames[] = {"uxtheme"};

class PlantedDlls : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = GetPaths().scratch + "/downloads";
    RemoveTree(folder_);
    RemoveTree(PerUserFolder());
    MakeDirs(folder_);
    for (const char* name : kPlantedNames) {
      CopyFile(GetPaths().helpers + "/planted.dll", folder_ + "/" + name + ".dll");
    }
  }
  // From here on Wine looks for the planted names along each program's
  // own DLL search first.
  static void PlantedFirst() {
    std::string overrides;
    for (const char* name : kPlantedNames) overrides += std::string(overrides.empty() ? "" : ",") + name;
    setenv("WINEDLLOVERRIDES", (overrides + "=n,b").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("WINEDLLOVERRIDES");
    run_.reset();
    player_.reset();
    control_.reset();
    RemoveTree(folder_);
    RemoveTree(GetPaths().scratch + "/planted-player");
  }
  std::vector<std::string> Loaded() {
    std::vector<std::string> loaded;
    for (const std::string& name : ListFolder(folder_)) {
      if (name.size() > 7 && name.compare(name.size() - 7, 7, ".loaded") == 0) loaded.push_back(name);
    }
    return loaded;
  }

  std::string folder_;
  std::unique_ptr<Player> player_, control_;
  std::unique_ptr<InstallerRun> run_;
};

TEST_F(PlantedDlls, NoneIsLoadedByTheInstaller) {
  // The player runs from elsewhere, without the overrides.
  player_ = std::make_unique<Player>(GetPaths().scratch + "/planted-player");
  ASSERT_TRUE(player_->Running());
  PlantedFirst();

  CopyFile(InstallerPath("brisko"), folder_ + "/brisko-installer.exe");
  run_ = InstallerRun::OfPath(folder_ + "/brisko-installer.exe");
  ASSERT_TRUE(run_->WaitForWindow());
  // Install, so that the digest's provider and the extraction load theirs.
  run_->Activate();
  PressKeys("alt+n");
  std::vector<Record> boxes = AnswerMessageBoxes(*run_);
  EXPECT_FALSE(boxes.empty());
  EXPECT_TRUE(run_->WaitExit().has_value());
  std::vector<std::string> byInstaller = Loaded();
  EXPECT_TRUE(byInstaller.empty()) << "planted DLLs loaded by the installer: " << testing::PrintToString(byInstaller);

  // The control: a program that does not narrow its DLL search, started
  // from the same folder with the same overrides, loads a planted file.
  control_ = std::make_unique<Player>(folder_, "control.exe");
  ASSERT_TRUE(control_->Running());
  control_.reset();
  EXPECT_FALSE(Loaded().empty()) << "no planted DLL was loaded even without protection: "
                                    "this Wine does not show what the test is about";
}

}  // namespace
}  // namespace e2e
