// The installer's window as a user meets it: where it is, what it shows,
// which control has the focus, and how each key and the close box end it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "scenario.h"

namespace e2e {
namespace {

// The tests run the installer as a process of its own beside a running player and read its windows
// through Probe, as records of text fields. Rect and Bits turn those fields into numbers where a
// test has to subtract or mask. Start waits for the window and activates it before a test sends
// keys or clicks.
struct Rect {
  int left, top, right, bottom;
};

// Takes "left,top,right,bottom", such as "16,16,552,304". The zeroed Rect keeps a number that
// cannot be read at 0, so malformed text fails the size checks instead of giving random values.
Rect ParseRect(const std::string& text) {
  Rect r{};
  std::sscanf(text.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
  return r;
}

// Base 0 accepts both "0x..." and decimal text. A missing key throws from at() and fails the test;
// text that is no number gives 0.
unsigned long Bits(const Record& r, const char* key) {
  return std::strtoul(r.at(key).c_str(), nullptr, 0);
}

// A player running from its own folder, the per-user folder absent.
class WindowTest : public testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs.
  void SetUp() override {
    RemoveTree(PerUserFolder());
    player_ = std::make_unique<Player>(GetPaths().scratch + "/window-player");
    ASSERT_TRUE(player_->Running());
  }
  // The installer goes first, then the player, and the folder last, because the player was started
  // on it. After a failed SetUp run_ is still null, and resetting it does nothing.
  void TearDown() override {
    run_.reset();
    player_.reset();
    RemoveTree(GetPaths().scratch + "/window-player");
  }
  // ASSERT_* cannot be used in a function that returns a value, so a missing window is recorded
  // and the test goes on. The reference is good until the next Start or TearDown, which destroy
  // the run.
  InstallerRun& Start(const std::string& folder = "brisko") {
    run_ = std::make_unique<InstallerRun>(folder);
    EXPECT_TRUE(run_->WaitForWindow()) << "the installer window did not appear";
    run_->Activate();
    return *run_;
  }

  std::unique_ptr<Player> player_;
  std::unique_ptr<InstallerRun> run_;
};

// kWsMaximizeBox and kWsTabStop are the same bit, 0x00010000: it means a maximize box on a
// top-level window and a tab stop on a control. kWsCaption is two bits and contains kWsBorder, so
// it has to be compared whole, not just tested for non-zero.
constexpr unsigned long kWsCaption = 0x00C00000, kWsSysMenu = 0x00080000,
                        kWsClipChildren = 0x02000000, kWsThickFrame = 0x00040000,
                        kWsMinimizeBox = 0x00020000, kWsMaximizeBox = 0x00010000,
                        kWsVisible = 0x10000000, kWsChild = 0x40000000,
                        kWsTabStop = 0x00010000, kWsVScroll = 0x00200000,
                        kWsHScroll = 0x00100000, kWsBorder = 0x00800000,
                        kWsExClientEdge = 0x00000200, kWsExTopmost = 0x00000008;
constexpr unsigned long kEsMultiline = 0x4, kEsAutoVScroll = 0x40, kEsAutoHScroll = 0x80,
                        kEsReadOnly = 0x800, kEsWantReturn = 0x1000;
// The low four bits of a button's style are a number, not flags: they are masked out and compared,
// and 0 is the plain push button.
constexpr unsigned long kBsTypeMask = 0xF, kBsPushButton = 0, kBsCenter = 0x300,
                        kBsVCenter = 0xC00, kBsMultiline = 0x2000;

class WindowOfEachScheme : public WindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(WindowOfEachScheme, ShowsCentredWithTheSchemeAndItsDescriptionFocused) {
  Scheme scheme = LoadScheme(GetParam());
  InstallerRun& run = Start(scheme.folder);
  const Record& window = run.Window();

  EXPECT_EQ(window.at("title"), scheme.name + "-foobar2000配置安装程序");
  Rect outer = ParseRect(window.at("rect"));
  EXPECT_EQ(outer.right - outer.left, 567);
  EXPECT_EQ(outer.bottom - outer.top, 421);
  // Centred on a screen of 1280 by 1024, with whole-number division: 713 / 2 = 356 from the left
  // and 603 / 2 = 301 from the top.
  EXPECT_EQ(outer.left, (1280 - 567) / 2);
  EXPECT_EQ(outer.top, (1024 - 421) / 2);
  unsigned long style = Bits(window, "style");
  EXPECT_EQ(style & (kWsCaption | kWsSysMenu | kWsClipChildren),
            kWsCaption | kWsSysMenu | kWsClipChildren);
  EXPECT_EQ(style & (kWsThickFrame | kWsMinimizeBox | kWsMaximizeBox), 0u);
  EXPECT_EQ(Bits(window, "exstyle") & kWsExTopmost, 0u);
  EXPECT_EQ(window.at("owner"), "0x0");

  // Presence is asserted with count() before each lookup by a known id, because operator[] would
  // add an empty record for a missing one.
  std::map<int, Record> controls;
  for (const Record& child : Probe({"children", run.Hwnd()})) {
    controls[std::atoi(child.at("id").c_str())] = child;
  }
  ASSERT_EQ(controls.count(kIdDescription), 1u);
  const Record& description = controls[kIdDescription];
  EXPECT_EQ(description.at("class"), "Edit");
  EXPECT_EQ(description.at("text"), scheme.description);
  EXPECT_EQ(description.at("rect"), "16,16,552,304");
  unsigned long editStyle = Bits(description, "style");
  // Only these bits are required; others may be set without failing the test.
  unsigned long wanted = kWsChild | kWsVisible | kWsTabStop | kWsVScroll | kEsMultiline |
                         kEsAutoVScroll | kEsWantReturn | kEsReadOnly;
  EXPECT_EQ(editStyle & wanted, wanted);
  EXPECT_EQ(editStyle & (kWsHScroll | kEsAutoHScroll), 0u) << "long lines must wrap";
  EXPECT_EQ(Bits(description, "exstyle") & kWsExClientEdge, kWsExClientEdge);

  // Both buttons are 216 by 72 and start 8 below the description, whose bottom edge is at 304.
  struct ButtonRow {
    int id;
    const char* text;
    const char* rect;
  } buttons[] = {{kIdInstall, "安装(&n)", "24,312,240,384"},
                 {kIdCancel, "取消(&q)", "312,312,528,384"}};
  for (const ButtonRow& row : buttons) {
    SCOPED_TRACE(row.text);
    ASSERT_EQ(controls.count(row.id), 1u);
    const Record& button = controls[row.id];
    EXPECT_EQ(button.at("class"), "Button");
    EXPECT_EQ(button.at("text"), row.text);
    EXPECT_EQ(button.at("rect"), row.rect);
    unsigned long buttonStyle = Bits(button, "style");
    EXPECT_EQ(buttonStyle & kBsTypeMask, kBsPushButton) << "never a default button";
    EXPECT_EQ(buttonStyle & (kBsCenter | kBsVCenter | kBsMultiline | kWsTabStop | kWsVisible),
              kBsCenter | kBsVCenter | kBsMultiline | kWsTabStop | kWsVisible);
  }

  // The archive component's window: there, never shown.
  int hidden = 0;
  for (const auto& [id, child] : controls) {
    if (id == kIdDescription || id == kIdInstall || id == kIdCancel) continue;
    ++hidden;
    EXPECT_EQ(child.at("visible"), "0");
    EXPECT_EQ(child.at("rect"), "352,40,378,66");
    EXPECT_EQ(Bits(child, "style") & kWsBorder, kWsBorder);
  }
  // Exactly one: 0 would mean that the component's window is missing, 2 that a control nobody
  // expects was added.
  EXPECT_EQ(hidden, 1);

  EXPECT_EQ(run.FocusedId(), kIdDescription);
  std::vector<Record> edit = Probe({"edit", description.at("hwnd")});
  ASSERT_FALSE(edit.empty());
  EXPECT_EQ(edit[0].at("selstart"), "0");
  EXPECT_EQ(edit[0].at("selend"), "0");
  EXPECT_EQ(edit[0].at("firstline"), "0");
  // EM_LIMITTEXT 0 lifts the limit: -1 for a multi-line box (the default is 30000).
  EXPECT_EQ(edit[0].at("limit"), "4294967295");
}

INSTANTIATE_TEST_SUITE_P(Schemes, WindowOfEachScheme, testing::ValuesIn(kSchemeFolders),
                         FolderParamName);

TEST_F(WindowTest, TabMovesThroughTheControlsAndWraps) {
  InstallerRun& run = Start();
  // Each step starts from the focus that the one before left, so the order matters. The third Tab
  // wraps from the last control to the first, and the first shift+Tab wraps back.
  struct Step {
    const char* keys;
    int focused;
  } steps[] = {
      {"Tab", kIdInstall},         {"Tab", kIdCancel},          {"Tab", kIdDescription},
      {"shift+Tab", kIdCancel},    {"shift+Tab", kIdInstall},   {"shift+Tab", kIdDescription},
  };
  for (const Step& step : steps) {
    PressKeys(step.keys);
    EXPECT_EQ(run.FocusedId(), step.focused) << "after " << step.keys;
  }
  EXPECT_TRUE(run.Running());
}

TEST_F(WindowTest, EnterAndTypingInTheDescriptionChangeNothing) {
  InstallerRun& run = Start();
  std::string edit;
  for (const Record& child : Probe({"children", run.Hwnd()})) {
    if (child.at("id") == std::to_string(kIdDescription)) edit = child.at("hwnd");
  }
  Scheme scheme = LoadScheme("brisko");
  // Both Enter keys must neither click a button nor add a line, and the other three must not edit
  // the text.
  PressKeys("Return KP_Enter x Delete BackSpace");
  EXPECT_TRUE(run.Running());
  EXPECT_EQ(run.FocusedId(), kIdDescription);
  EXPECT_TRUE(MessageBoxes().empty());
  std::vector<Record> state = Probe({"edit", edit});
  ASSERT_FALSE(state.empty());
  EXPECT_EQ(state[0].at("text"), scheme.description);
}

TEST_F(WindowTest, ModifiedEnterOnAButtonDoesNotClickIt) {
  InstallerRun& run = Start();
  PressKeys("Tab Tab");
  ASSERT_EQ(run.FocusedId(), kIdCancel);
  // The focus is on Cancel, so a click let through by mistake would end the program and be
  // noticed.
  for (const char* keys : {"ctrl+Return", "shift+Return", "alt+Return", "alt+shift+q", "ctrl+alt+q"}) {
    PressKeys(keys);
    EXPECT_TRUE(run.Running()) << keys << " ended the program";
  }
  // Gives an exit that comes later than the checks in the loop time to show.
  EXPECT_FALSE(run.WaitExit(500).has_value());
}

// Every way out of the window ends the program with exit code 0 and shows nothing.
struct EndingCase {
  const char* name;
  const char* before;  // keys that move the focus first
  const char* keys;    // the key that ends it; empty: click the close box
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EndingCase; without it, failures would print the raw bytes of the struct.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class WindowEnding : public WindowTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(WindowEnding, EndsWithExitCodeZero) {
  const EndingCase& c = GetParam();
  InstallerRun& run = Start();
  // "None" is an empty string, never null: the first character is read without a check.
  if (*c.before) PressKeys(c.before);
  if (*c.keys) {
    PressKeys(c.keys);
  } else {
    std::vector<Record> point = Probe({"closebox", run.Hwnd()});
    ASSERT_FALSE(point.empty()) << "no close box found";
    ClickAt(std::atoi(point[0].at("x").c_str()), std::atoi(point[0].at("y").c_str()));
  }
  std::optional<int> code = run.WaitExit();
  // An empty optional means that no exit was seen, so this must stop the test before the code is
  // dereferenced.
  ASSERT_TRUE(code.has_value()) << c.name << ": the program did not end";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(player_->Running()) << "closing must not touch the player";
}

// The focus starts on the description: "Tab Tab" reaches Cancel by way of Install, "shift+Tab"
// reaches it directly by wrapping. The names become part of the test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, WindowEnding,
    testing::Values(EndingCase{"Escape", "", "Escape"}, EndingCase{"AltQ", "", "alt+q"},
                    EndingCase{"AltQFromCancel", "Tab Tab", "alt+q"},
                    EndingCase{"EnterOnCancel", "Tab Tab", "Return"},
                    EndingCase{"KeypadEnterOnCancel", "Tab Tab", "KP_Enter"},
                    EndingCase{"SpaceOnCancel", "Tab Tab", "space"},
                    EndingCase{"ShiftTabThenEnter", "shift+Tab", "Return"},
                    EndingCase{"AltF4", "", "alt+F4"}, EndingCase{"CloseBox", "", ""}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
