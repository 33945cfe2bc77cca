// The installer's window at the display scales of today's laptops and 4K
// screens (150 and 200 percent), with 100 percent as the reference: its size
// and place, every control's place and size and both fonts grow by DPI/96;
// the keys and the focus stay as they are.
//
// The DPI is a setting of the whole prefix (docs/wine-display-scale.md). The
// suite's tests hold the "desktop" lock, so no other test starts a window
// while a test here has changed it, and each test puts the old value back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "scenario.h"

namespace e2e {
namespace {

// Wine 8 reads the DPI from this value whenever a process starts (and falls
// back to HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts).
const char kDesktopKey[] = "HKCU\\Control Panel\\Desktop";

// Sets the DPI that programs started from now on see, and restores the
// setting as it was when it goes.
class DisplayDpi {
 public:
  explicit DisplayDpi(int dpi) {
    std::string out;
    if (Reg({"query", kDesktopKey, "/v", "LogPixels"}, &out) == 0) {
      size_t at = out.find("REG_DWORD");
      if (at != std::string::npos) {
        saved_ = static_cast<int>(std::strtoul(out.c_str() + at + 9, nullptr, 0));
      }
    }
    Set(dpi);
  }
  ~DisplayDpi() {
    if (saved_) {
      Set(*saved_);
    } else {
      Reg({"delete", kDesktopKey, "/v", "LogPixels", "/f"});
    }
  }
  DisplayDpi(const DisplayDpi&) = delete;
  DisplayDpi& operator=(const DisplayDpi&) = delete;

 private:
  static void Set(int dpi) {
    Reg({"add", kDesktopKey, "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f"});
  }
  std::optional<int> saved_;
};

struct ScaleCase {
  const char* name;
  int dpi;
  const char* outer;  // the window's screen rectangle, centred on 1280 x 1024
  const char* description;
  const char* install;
  const char* cancel;
  const char* archive;
  int descriptionFont, buttonFont;  // character heights
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

// Every length of the 96-DPI window times DPI/96, rounded; left and top of
// the window from its scaled size: ((1280 - width) / 2, (1024 - height) / 2).
const ScaleCase kScales[] = {
    {"At100Percent", 96, "356,301,923,722", "16,16,552,304", "24,312,240,384", "312,312,528,384",
     "352,40,378,66", 28, 33},
    {"At150Percent", 144, "214,196,1065,828", "24,24,828,456", "36,468,360,576", "468,468,792,576",
     "528,60,567,99", 42, 50},
    {"At200Percent", 192, "73,91,1207,933", "32,32,1104,608", "48,624,480,768", "624,624,1056,768",
     "704,80,756,132", 56, 66},
};

// A player running from its own folder, the per-user folder absent, the
// display at the case's DPI.
class ScaledWindow : public testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    dpi_ = std::make_unique<DisplayDpi>(GetParam().dpi);
    RemoveTree(PerUserFolder());
    player_ = std::make_unique<Player>(GetPaths().scratch + "/scaled-player");
    ASSERT_TRUE(player_->Running());
    run_ = std::make_unique<InstallerRun>("brisko");
    ASSERT_TRUE(run_->WaitForWindow()) << "the installer window did not appear";
    run_->Activate();
  }
  void TearDown() override {
    run_.reset();
    player_.reset();
    RemoveTree(GetPaths().scratch + "/scaled-player");
    dpi_.reset();
  }
  std::map<int, Record> Controls() {
    std::map<int, Record> controls;
    for (const Record& child : Probe({"children", run_->Hwnd()})) {
      controls[std::atoi(child.at("id").c_str())] = child;
    }
    return controls;
  }
  // Line height and ink rows of a text in the installer's font description
  // at a character height, as this prefix's GDI draws it.
  static Record TextInk(int height, const std::string& text) {
    std::vector<Record> r = Probe({"textink", std::to_string(height), text});
    return r.empty() ? Record{} : r[0];
  }

  std::unique_ptr<DisplayDpi> dpi_;
  std::unique_ptr<Player> player_;
  std::unique_ptr<InstallerRun> run_;
};

TEST_P(ScaledWindow, SizesPlacesAndFontsFollowTheDpi) {
  const ScaleCase& c = GetParam();
  std::vector<Record> screen = Probe({"dpi"});
  ASSERT_FALSE(screen.empty());
  ASSERT_EQ(screen[0].at("dpi"), std::to_string(c.dpi)) << "the prefix's DPI did not change";

  EXPECT_EQ(run_->Window().at("rect"), c.outer);
  std::map<int, Record> controls = Controls();
  ASSERT_EQ(controls.count(kIdDescription), 1u);
  ASSERT_EQ(controls.count(kIdInstall), 1u);
  ASSERT_EQ(controls.count(kIdCancel), 1u);
  EXPECT_EQ(controls[kIdDescription].at("rect"), c.description);
  EXPECT_EQ(controls[kIdInstall].at("rect"), c.install);
  EXPECT_EQ(controls[kIdCancel].at("rect"), c.cancel);
  int hidden = 0;
  for (const auto& [id, child] : controls) {
    if (id == kIdDescription || id == kIdInstall || id == kIdCancel) continue;
    ++hidden;
    EXPECT_EQ(child.at("rect"), c.archive) << "the archive component's window";
  }
  EXPECT_EQ(hidden, 1);

  // The description's font: the box steps from line to line by the font's
  // line height.
  std::vector<Record> edit = Probe({"edit", controls[kIdDescription].at("hwnd")});
  ASSERT_FALSE(edit.empty());
  ASSERT_EQ(edit[0].count("linestep"), 1u) << "the description has one line only";
  Record descriptionFont = TextInk(c.descriptionFont, "x");
  ASSERT_EQ(descriptionFont.count("lineheight"), 1u);
  EXPECT_EQ(edit[0].at("linestep"), descriptionFont.at("lineheight"));

  // The buttons' font: the text on screen spans as many pixel rows as the
  // same text drawn in a font of the expected height.
  struct Button {
    int id;
    const char* text;
  } buttons[] = {{kIdInstall, "安装(&n)"}, {kIdCancel, "取消(&q)"}};
  for (const Button& button : buttons) {
    SCOPED_TRACE(button.text);
    std::vector<Record> ink = Probe({"ink", controls[button.id].at("hwnd")});
    ASSERT_FALSE(ink.empty());
    Record expected = TextInk(c.buttonFont, button.text);
    ASSERT_EQ(expected.count("inkrows"), 1u);
    EXPECT_NE(expected.at("inkrows"), "0");
    EXPECT_EQ(ink[0].at("inkrows"), expected.at("inkrows"));
  }
}

TEST_P(ScaledWindow, KeysAndFocusAreThoseOfTheUnscaledWindow) {
  EXPECT_EQ(run_->FocusedId(), kIdDescription);
  struct Step {
    const char* keys;
    int focused;
  } steps[] = {
      {"Return", kIdDescription}, {"Tab", kIdInstall},       {"Tab", kIdCancel},
      {"Tab", kIdDescription},    {"shift+Tab", kIdCancel}, {"shift+Tab", kIdInstall},
      {"ctrl+Return", kIdInstall},
  };
  for (const Step& step : steps) {
    PressKeys(step.keys);
    EXPECT_EQ(run_->FocusedId(), step.focused) << "after " << step.keys;
  }
  EXPECT_TRUE(run_->Running());
  EXPECT_TRUE(MessageBoxes().empty());
  PressKeys("alt+q");
  std::optional<int> code = run_->WaitExit();
  ASSERT_TRUE(code.has_value()) << "Alt+Q did not end the program";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(player_->Running()) << "Alt+Q must not touch the player";
}

TEST_P(ScaledWindow, TheCloseBoxEndsTheProgram) {
  std::vector<Record> point = Probe({"closebox", run_->Hwnd()});
  ASSERT_FALSE(point.empty()) << "no close box found";
  ClickAt(std::atoi(point[0].at("x").c_str()), std::atoi(point[0].at("y").c_str()));
  std::optional<int> code = run_->WaitExit();
  ASSERT_TRUE(code.has_value()) << "the close box did not end the program";
  EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Dpi, ScaledWindow, testing::ValuesIn(kScales),
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
