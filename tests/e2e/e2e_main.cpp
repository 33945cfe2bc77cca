// The end-to-end driver: fb2k_e2e [--target=x86_64|i686|wow64|x86_64-en|x86_64-ja] [gtest flags].
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "scenario.h"

namespace {

// At a test's first failure, what the desktop looked like: most failures of
// this suite are a key or a click that went somewhere else, and by the time
// anyone reads the log the windows are gone.
class DesktopStateOnFailure : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override { reported_ = false; }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed() || reported_) return;
    reported_ = true;
    std::string text = "desktop at the failure:\n";
    text += e2e::UncheckedProbeText({"windows"});
    text += e2e::UncheckedProbeText({"input"});
    std::string out;
    for (const char* query : {"getwindowfocus", "getactivewindow"}) {
      e2e::RunCommand({"xdotool", query, "getwindowname"}, &out);
      text += std::string("X ") + query + ": " + out;
      if (out.empty() || out.back() != '\n') text += "\n";
    }
    std::fputs(text.c_str(), stdout);
  }

 private:
  bool reported_ = false;
};

// A player that an installer started again is no test's own: it would be
// taken for the next test's player. Ended after each test.
class LeftPlayers : public testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const testing::TestInfo&) override { e2e::EndEveryPlayer(); }
};

// The desktop's shell window of the 32-bit prefix, for one test: a hidden
// stand-in whose window SetShellWindow makes the shell's (the 64-bit
// prefix has one for the whole run, scripts/test.sh), so that the
// installers start the player they closed as on a Windows desktop. It ends
// with the test, so that the prefix's desktop ends between tests as it did
// without it: a global hotkey that a killed holder left registered there
// (seen only under qemu) goes with it, rather than standing in every later
// test's install.
class DesktopShellOfTheTest : public testing::Environment {
 public:
  void SetUp() override {
    const e2e::Paths& paths = e2e::GetPaths();
    if (paths.target.compare(0, 4, "i686") != 0) return;
    e2e::MakeDirs(paths.scratch);
    const std::string ready = paths.scratch + "/desktop-shell.ready";
    std::remove(ready.c_str());
    shell_ = std::make_unique<e2e::WineProcess>(
        paths.helpers + "/fakeplayer.exe",
        std::vector<std::string>{"--hidden", "--shell", "--class", "Fb2kDesktopShell", "--title",
                                 "fb2k-desktop-shell", "--ready", e2e::WindowsPath(ready)});
    if (!e2e::WaitUntil([&] { return e2e::PathExists(ready) || !shell_->Running(); },
                        e2e::StartTimeoutMs())) {
      std::fprintf(stderr, "the desktop shell's window did not come: %s\n", shell_->Ending().c_str());
    }
  }
  void TearDown() override { shell_.reset(); }

 private:
  std::unique_ptr<e2e::WineProcess> shell_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string target = "x86_64";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--target=", 9) == 0) {
      target = argv[i] + 9;
    } else {
      std::fprintf(stderr, "fb2k_e2e: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (int code = e2e::SelectTarget(target)) return code;
  testing::UnitTest::GetInstance()->listeners().Append(new DesktopStateOnFailure);
  testing::UnitTest::GetInstance()->listeners().Append(new LeftPlayers);
  testing::AddGlobalTestEnvironment(new DesktopShellOfTheTest);
  const e2e::Paths& paths = e2e::GetPaths();
  std::printf("e2e target %s: %s/*-installer.exe, helpers from %s, under %s\n", target.c_str(),
              paths.dist.c_str(), paths.helpers.c_str(), paths.loader.c_str());
  return RUN_ALL_TESTS();
}
