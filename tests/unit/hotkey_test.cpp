// A scheme's global hotkeys: the maker's reading of hotkeys.txt into
// (modifiers, virtual-key code, action), the list as the installer carries
// it, and the installer's finding of the combinations that another program
// holds.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "installer/install/hotkey_check.h"
#include "maker/hotkey_list.h"
#include "support/hex.h"

namespace {

// One line of a list, and what it becomes. The file's texts are UTF-8 (u8),
// the action as the installer carries it is code page 936 (plain literals).
struct GoodLine {
  const char* line;
  UINT modifiers;
  UINT key;
  const char* combination;
  const char* action;
};

const GoodLine kGoodLines[] = {
    // Modifiers in any order and case; shown as Ctrl, Alt, Shift, Win.
    {u8"Ctrl+Alt+J 显示和隐藏窗口", MOD_CONTROL | MOD_ALT, 0x4A, "Ctrl+Alt+J", "显示和隐藏窗口"},
    {u8"alt+CTRL+j\t显示", MOD_CONTROL | MOD_ALT, 0x4A, "Ctrl+Alt+J", "显示"},
    {u8"win+Shift+cTrL+ALT+a 全部", MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN, 0x41, "Ctrl+Alt+Shift+Win+A", "全部"},
    {u8"Ctrl+Win+Alt+Z z", MOD_CONTROL | MOD_ALT | MOD_WIN, 0x5A, "Ctrl+Alt+Win+Z", "z"},
    {u8"Shift+Ctrl+y y", MOD_CONTROL | MOD_SHIFT, 0x59, "Ctrl+Shift+Y", "y"},
    // Digits, F keys, no modifier at all.
    {u8"Ctrl+0 零", MOD_CONTROL, 0x30, "Ctrl+0", "零"},
    {u8"Alt+9 九", MOD_ALT, 0x39, "Alt+9", "九"},
    {u8"F1 帮助", 0, 0x70, "F1", "帮助"},
    {u8"ctrl+f12 x", MOD_CONTROL, 0x7B, "Ctrl+F12", "x"},
    {u8"Win+F24 x", MOD_WIN, 0x87, "Win+F24", "x"},
    // The named keys.
    {u8"Ctrl+Alt+home 暂停和继续", MOD_CONTROL | MOD_ALT, 0x24, "Ctrl+Alt+Home", "暂停和继续"},
    {u8"Ctrl+End x", MOD_CONTROL, 0x23, "Ctrl+End", "x"},
    {u8"Ctrl+PageUp x", MOD_CONTROL, 0x21, "Ctrl+PageUp", "x"},
    {u8"Ctrl+pagedown x", MOD_CONTROL, 0x22, "Ctrl+PageDown", "x"},
    {u8"Ctrl+Up x", MOD_CONTROL, 0x26, "Ctrl+Up", "x"},
    {u8"Ctrl+Down x", MOD_CONTROL, 0x28, "Ctrl+Down", "x"},
    {u8"Ctrl+Left x", MOD_CONTROL, 0x25, "Ctrl+Left", "x"},
    {u8"Ctrl+RIGHT x", MOD_CONTROL, 0x27, "Ctrl+Right", "x"},
    {u8"Ctrl+Enter x", MOD_CONTROL, 0x0D, "Ctrl+Enter", "x"},
    {u8"Ctrl+Backspace x", MOD_CONTROL, 0x08, "Ctrl+Backspace", "x"},
    {u8"Ctrl+esc x", MOD_CONTROL, 0x1B, "Ctrl+Esc", "x"},
    {u8"Ctrl+Space x", MOD_CONTROL, 0x20, "Ctrl+Space", "x"},
    {u8"Ctrl+Tab x", MOD_CONTROL, 0x09, "Ctrl+Tab", "x"},
    {u8"Ctrl+Insert x", MOD_CONTROL, 0x2D, "Ctrl+Insert", "x"},
    {u8"Ctrl+Delete x", MOD_CONTROL, 0x2E, "Ctrl+Delete", "x"},
    // The punctuation keys by their character.
    {u8"Ctrl+; 退出主程序", MOD_CONTROL, 0xBA, "Ctrl+;", "退出主程序"},
    {u8"Ctrl+= x", MOD_CONTROL, 0xBB, "Ctrl+=", "x"},
    {u8"Ctrl+, x", MOD_CONTROL, 0xBC, "Ctrl+,", "x"},
    {u8"Ctrl+- x", MOD_CONTROL, 0xBD, "Ctrl+-", "x"},
    {u8"Ctrl+. x", MOD_CONTROL, 0xBE, "Ctrl+.", "x"},
    {u8"Ctrl+/ x", MOD_CONTROL, 0xBF, "Ctrl+/", "x"},
    {u8"Ctrl+` x", MOD_CONTROL, 0xC0, "Ctrl+`", "x"},
    {u8"Ctrl+Win+Alt+[ 打开添加网址", MOD_CONTROL | MOD_ALT | MOD_WIN, 0xDB, "Ctrl+Alt+Win+[", "打开添加网址"},
    {u8"Ctrl+\\ x", MOD_CONTROL, 0xDC, "Ctrl+\\", "x"},
    {u8"Ctrl+] x", MOD_CONTROL, 0xDD, "Ctrl+]", "x"},
    {u8"Ctrl+' x", MOD_CONTROL, 0xDE, "Ctrl+'", "x"},
    // The media keys by name.
    {u8"VolumeMute 静音", 0, 0xAD, "VolumeMute", "静音"},
    {u8"volumedown x", 0, 0xAE, "VolumeDown", "x"},
    {u8"VolumeUp x", 0, 0xAF, "VolumeUp", "x"},
    {u8"MediaNext x", 0, 0xB0, "MediaNext", "x"},
    {u8"Shift+MediaPrev x", MOD_SHIFT, 0xB1, "Shift+MediaPrev", "x"},
    {u8"MediaStop x", 0, 0xB2, "MediaStop", "x"},
    {u8"MediaPlayPause x", 0, 0xB3, "MediaPlayPause", "x"},
    // The action: everything after the gap, its own spaces kept, the ends
    // trimmed; ideographic spaces count as spaces.
    {u8"  Ctrl+Alt+K \u3000 从音乐 开始播放 \u3000\r", MOD_CONTROL | MOD_ALT, 0x4B, "Ctrl+Alt+K", "从音乐 开始播放"},
    {u8"Ctrl+Win+Alt+Home\u3000播放/暂停", MOD_CONTROL | MOD_ALT | MOD_WIN, 0x24, "Ctrl+Alt+Win+Home", "播放/暂停"},
    {u8"\xEF\xBB\xBF" "Ctrl+Alt+L 停止播放", MOD_CONTROL | MOD_ALT, 0x4C, "Ctrl+Alt+L", "停止播放"},
};

TEST(HotkeyList, EachLineBecomesItsCombination) {
  for (const GoodLine& c : kGoodLines) {
    SCOPED_TRACE(c.line);
    std::vector<Hotkey> list;
    std::vector<std::string> problems;
    EXPECT_TRUE(ReadHotkeyList(c.line, "hotkeys.txt", &list, &problems));
    EXPECT_TRUE(problems.empty()) << problems[0];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].modifiers, c.modifiers);
    EXPECT_EQ(list[0].key, c.key);
    EXPECT_EQ(list[0].combination, c.combination);
    EXPECT_EQ(Hex(list[0].action), Hex(c.action));
  }
}

TEST(HotkeyList, BlankLinesAndCommentsAreSkipped) {
  std::vector<Hotkey> list;
  std::vector<std::string> problems;
  ASSERT_TRUE(ReadHotkeyList(u8"# 全局热键\r\n\r\n  \t\r\nCtrl+Alt+J a\r\n  # Ctrl+Alt+J again\r\nCtrl+;  b",
                             "hotkeys.txt", &list, &problems));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].combination, "Ctrl+Alt+J");
  EXPECT_EQ(list[1].combination, "Ctrl+;");
  EXPECT_EQ(list[1].action, "b");
}

// A list with problems: each is named with the file and its line, every one
// of them, and the list is refused.
TEST(HotkeyList, ProblemsNameTheFileAndTheLine) {
  const struct {
    const char* file;
    std::vector<const char*> problems;  // UTF-8
  } cases[] = {
      {u8"Ctrl+Foo 停止", {"x\\hotkeys.txt:1: unknown key \"Foo\""}},
      {u8"Ctrl+F25 a", {"x\\hotkeys.txt:1: unknown key \"F25\""}},
      {u8"Ctrl+F0 a", {"x\\hotkeys.txt:1: unknown key \"F0\""}},
      {u8"Ctrl+JK a", {"x\\hotkeys.txt:1: unknown key \"JK\""}},
      {u8"Ctrl+Alt+＃ a", {u8"x\\hotkeys.txt:1: unknown key \"＃\""}},
      {u8"停止播放", {u8"x\\hotkeys.txt:1: unknown key \"停止播放\""}},
      {u8"Ctrl+Alt 停止", {"x\\hotkeys.txt:1: \"Ctrl+Alt\" has modifiers only; a key must come last"}},
      {u8"Win 停止", {"x\\hotkeys.txt:1: \"Win\" has modifiers only; a key must come last"}},
      {u8"Ctrl+Alt+ 停止", {"x\\hotkeys.txt:1: no key after \"Ctrl+Alt+\""}},
      {u8"Ctrl++J 停止", {"x\\hotkeys.txt:1: \"Ctrl++J\" has no name between two '+'"}},
      {u8"Ctrl+Alt+Ctrl+J a", {"x\\hotkeys.txt:1: Ctrl twice in \"Ctrl+Alt+Ctrl+J\""}},
      {u8"J+Ctrl a", {"x\\hotkeys.txt:1: \"J\" is a key; only one key, and it comes last"}},
      {u8"Ctrl+J+K a", {"x\\hotkeys.txt:1: \"J\" is a key; only one key, and it comes last"}},
      {u8"Ctrl+Alt+J", {"x\\hotkeys.txt:1: no action after \"Ctrl+Alt+J\""}},
      {u8"Ctrl+Alt+J \t ", {"x\\hotkeys.txt:1: no action after \"Ctrl+Alt+J\""}},
      {u8"Ctrl+J a\x01b", {"x\\hotkeys.txt:1: the action holds a control character"}},
      {u8"Ctrl+Alt+J a\n\nalt+ctrl+j b\n", {"x\\hotkeys.txt:3: Ctrl+Alt+J is already on line 1"}},
      {u8"Ctrl+Alt+J smile \U0001F600", {"x\\hotkeys.txt:1: has a character that code page 936 lacks: U+1F600"}},
      {u8"# \u0E01\nCtrl+J a", {"x\\hotkeys.txt:1: has a character that code page 936 lacks: U+0E01"}},
      {"Ctrl+J \xC4\xE3", {"x\\hotkeys.txt: is not UTF-8 text"}},
      {u8"# 没有组合键\r\n\r\n", {"x\\hotkeys.txt: holds no combination"}},
      {"", {"x\\hotkeys.txt: holds no combination"}},
      {u8"Ctrl+J a\r\nCtrl+Foo b\r\n# c\r\nCtrl+Alt\r\nctrl+j c\r\nCtrl+K d\r\n",
       {"x\\hotkeys.txt:2: unknown key \"Foo\"", "x\\hotkeys.txt:4: \"Ctrl+Alt\" has modifiers only; a key must come last",
        "x\\hotkeys.txt:5: Ctrl+J is already on line 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.file));
    std::vector<Hotkey> list;
    std::vector<std::string> problems = {"an earlier problem"};
    EXPECT_FALSE(ReadHotkeyList(c.file, "x\\hotkeys.txt", &list, &problems));
    std::vector<std::string> expected = {"an earlier problem"};
    expected.insert(expected.end(), c.problems.begin(), c.problems.end());
    EXPECT_EQ(problems, expected);
  }
}

// The list as the installer carries it, and what the installer makes of it:
// the held combinations, in the list's order, each with its action.
std::string Carried(const char* file) {
  std::vector<Hotkey> list;
  std::vector<std::string> problems;
  EXPECT_TRUE(ReadHotkeyList(file, "hotkeys.txt", &list, &problems));
  return HotkeyListResource(list);
}

const char kThree[] = u8"Ctrl+Alt+J 显示和隐藏窗口\nCtrl+Alt+Home 暂停和继续\nCtrl+; 退出主程序\n";

std::vector<std::pair<uint32_t, uint32_t>> g_tried;
std::vector<std::pair<uint32_t, uint32_t>> g_held;

bool FakeTrial(uint32_t modifiers, uint32_t key) {
  g_tried.push_back({modifiers, key});
  for (const auto& held : g_held) {
    if (held.first == modifiers && held.second == key) return false;
  }
  return true;
}

// A literal's bytes, its zero bytes included (not its terminator).
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

TEST(HeldHotkeys, TheCarriedListIsTheFilesCombinations) {
  EXPECT_EQ(Hex(Carried(kThree)), Hex(Bytes("\x03J" "Ctrl+Alt+J\0显示和隐藏窗口\0") +
                                      Bytes("\x03\x24" "Ctrl+Alt+Home\0暂停和继续\0") +
                                      Bytes("\x02\xBA" "Ctrl+;\0退出主程序\0")));
}

TEST(HeldHotkeys, EachHeldCombinationIsNamedWithItsAction) {
  const std::pair<uint32_t, uint32_t> kJ = {MOD_CONTROL | MOD_ALT, 'J'};
  const std::pair<uint32_t, uint32_t> kHome = {MOD_CONTROL | MOD_ALT, VK_HOME};
  const std::pair<uint32_t, uint32_t> kSemicolon = {MOD_CONTROL, VK_OEM_1};
  const std::string carried = Carried(kThree);
  const struct {
    const char* name;
    std::string list;
    std::vector<std::pair<uint32_t, uint32_t>> held;
    const char* told;  // nullptr: nothing held, no text
    size_t tried;
  } cases[] = {
      {"none held", carried, {}, nullptr, 3},
      {"one held", carried, {kHome}, "Ctrl+Alt+Home：暂停和继续\r\n", 3},
      {"one the list lacks", carried, {{MOD_CONTROL | MOD_ALT, 'Q'}}, nullptr, 3},
      {"two, in the list's order", carried, {kSemicolon, kJ},
       "Ctrl+Alt+J：显示和隐藏窗口\r\nCtrl+;：退出主程序\r\n", 3},
      {"all", carried, {kJ, kHome, kSemicolon},
       "Ctrl+Alt+J：显示和隐藏窗口\r\nCtrl+Alt+Home：暂停和继续\r\nCtrl+;：退出主程序\r\n", 3},
      {"no list", "", {kJ}, nullptr, 0},
      // A list cut short ends with its last whole record.
      {"last byte lost", carried.substr(0, carried.size() - 1), {kSemicolon, kHome}, "Ctrl+Alt+Home：暂停和继续\r\n",
       2},
      {"cut in a combination", carried.substr(0, 33), {kJ, kHome}, "Ctrl+Alt+J：显示和隐藏窗口\r\n", 1},
      {"two bytes only", carried.substr(0, 2), {kJ}, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_tried.clear();
    g_held = c.held;
    Text told = HeldHotkeys(ByteView(c.list.data(), static_cast<uint32_t>(c.list.size())), FakeTrial);
    if (c.told) {
      EXPECT_EQ(Hex(told.Str()), Hex(c.told));
    } else {
      EXPECT_TRUE(told.IsEmpty()) << told.Str();
    }
    EXPECT_EQ(g_tried.size(), c.tried);
    if (c.tried == 3) {
      EXPECT_EQ(g_tried, (std::vector<std::pair<uint32_t, uint32_t>>{kJ, kHome, kSemicolon}));
    }
  }
}

// Holds one combination on a thread of its own, as another program would,
// until it is released.
class HotkeyHolder {
 public:
  HotkeyHolder(UINT modifiers, UINT key)
      : thread_([=] {
          BOOL ok = RegisterHotKey(nullptr, 7, modifiers, key);
          std::unique_lock<std::mutex> lock(mutex_);
          held_ = ok != FALSE;
          answered_ = true;
          changed_.notify_all();
          changed_.wait(lock, [&] { return released_; });
          if (ok) UnregisterHotKey(nullptr, 7);
        }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return answered_; });
  }
  ~HotkeyHolder() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false, answered_ = false, released_ = false;
  std::thread thread_;
};

// The trial itself: a combination that someone else holds is refused, one
// that nobody holds is free, and the trial leaves it free for the next one.
TEST(HotkeyIsFree, OnlyACombinationThatAnotherHoldsIsRefused) {
  const UINT kModifiers = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
  HotkeyHolder holder(kModifiers, VK_F13);
  ASSERT_TRUE(holder.Held());
  EXPECT_FALSE(HotkeyIsFree(kModifiers, VK_F13));
  EXPECT_TRUE(HotkeyIsFree(kModifiers, VK_F14));
  EXPECT_TRUE(HotkeyIsFree(kModifiers & ~MOD_SHIFT, VK_F13)) << "another combination of the same key";
  // Tried again: the first trial did not keep it.
  EXPECT_TRUE(HotkeyIsFree(kModifiers, VK_F14));
  HotkeyHolder after(kModifiers, VK_F14);
  EXPECT_TRUE(after.Held()) << "the trial left the combination registered";
  holder.Release();
  EXPECT_TRUE(HotkeyIsFree(kModifiers, VK_F13));
}

}  // namespace
