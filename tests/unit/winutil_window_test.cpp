// Window lookup and raising, against the windows of real processes
// (fakeplayer.exe copies) and of the test itself.
#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/text/text.h"
#include "support/files.h"
#include "support/helper_copies.h"
#include "support/scratch.h"
#include "support/unix.h"
#include "support/wait.h"
#include "winutil/window_lookup.h"

namespace {

std::string Show(const Text& t) { return t.IsAbsent() ? "<absent>" : "\"" + std::string(t.Str()) + "\""; }

constexpr int kGenerousMs = 10000;

// The first visible top-level window of the process in the order Windows
// lists them, found without the code under test.
HWND FirstVisibleWindowOf(DWORD processId) {
  struct Search {
    DWORD processId;
    HWND found;
  } search = {processId, nullptr};
  EnumWindows(
      [](HWND window, LPARAM lParam) -> BOOL {
        Search* s = reinterpret_cast<Search*>(lParam);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s->processId || !IsWindowVisible(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The first visible window of a process once the window manager has done
// stacking its windows: the same answer three times, 100 ms apart (a second
// window that is mapped and raised late changes which one comes first).
HWND SettledFirstVisibleWindowOf(DWORD processId) {
  HWND first = FirstVisibleWindowOf(processId);
  int same = 0;
  for (int tries = 0; tries < 50 && same < 3; ++tries) {
    Sleep(100);
    HWND now = FirstVisibleWindowOf(processId);
    same = now == first ? same + 1 : 0;
    first = now;
  }
  return first;
}

bool IsTopmost(HWND window) { return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Wine hands a minimise on to the window manager, which iconifies the X
// window a moment later; a restore made before that is undone when it does
// (seen under load: the window minimised again after BringWindowToFront, and
// the desktop in front). So a test that minimises a window waits until the
// window manager reports it iconic before restoring it.
bool WaitUntilTheWindowManagerShowsItIconic(HWND window) {
  const auto x11Window = reinterpret_cast<uintptr_t>(GetPropA(window, "__wine_x11_whole_window"));
  if (!x11Window) return false;
  ScratchFolder scratch;
  const std::string flag = UnixPath(scratch.Path()) + "/iconic";
  const std::string poll = "for i in $(seq 100); do xprop -id " + std::to_string(x11Window) +
                           " WM_STATE | grep -q Iconic && exec touch '" + flag + "'; sleep 0.1; done";
  return StartUnixProgram({"/bin/sh", "-c", poll}) &&
         WaitUntil([&] { return Exists(scratch / "iconic"); }, kUnixTimeoutMs);
}

// Which window a failed foreground wait ended on, so that a failure seen
// once says what had the foreground instead.
std::string Describe(HWND window) {
  if (!window) return "no window";
  char title[128] = {}, className[64] = {};
  GetWindowTextA(window, title, sizeof title);
  GetClassNameA(window, className, sizeof className);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  return "\"" + std::string(title) + "\" (class " + className + ", process " + std::to_string(owner) +
         (IsIconic(window) ? ", minimised" : "") + (IsWindowVisible(window) ? "" : ", hidden") + ")";
}

// Windows of the test process itself, for the cases that need the wait to
// let this thread's messages through.
class OwnWindows {
 public:
  OwnWindows() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Fb2kWinutilTestWindow";
    RegisterClassA(&windowClass);
  }
  ~OwnWindows() {
    for (HWND window : windows_) DestroyWindow(window);
  }
  HWND Make(const char* title, bool visible, HWND parent = nullptr, const char* className = nullptr) {
    DWORD style = parent ? WS_CHILD : WS_OVERLAPPEDWINDOW;
    HWND window = CreateWindowExA(0, className ? className : "Fb2kWinutilTestWindow", title, style,
                                  20, 20, 200, 120, parent, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    if (visible) ShowWindow(window, SW_SHOWNOACTIVATE);
    if (!parent) windows_.push_back(window);
    return window;
  }

 private:
  std::vector<HWND> windows_;
};

TEST(WindowLookup, FindsTheVisibleWindowOfAProcess) {
  HelperCopies children;
  DWORD player = children.StartPlayer("winutil-visible.exe", "--title \"设置向导 Setup\"");
  ASSERT_NE(player, 0u);
  HWND window = FindProcessWindow(player);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window, FirstVisibleWindowOf(player));
  EXPECT_EQ(GetWindowProcessId(window), player);
  EXPECT_EQ(CompareText(GetWindowTitle(window), "设置向导 Setup"), 0) << Show(GetWindowTitle(window));
  EXPECT_EQ(CompareText(GetWindowClassName(window), "Fb2kFakePlayer"), 0);
}

TEST(WindowLookup, Filters) {
  HelperCopies children;
  DWORD wizard = children.StartPlayer("winutil-wizard.exe", "--title \"Setup wizard\"");
  DWORD untitled = children.StartPlayer("winutil-untitled.exe", "--title \"\"");
  ASSERT_NE(wizard, 0u);
  ASSERT_NE(untitled, 0u);
  HWND wizardWindow = FirstVisibleWindowOf(wizard);
  HWND untitledWindow = FirstVisibleWindowOf(untitled);
  ASSERT_NE(wizardWindow, nullptr);
  ASSERT_NE(untitledWindow, nullptr);
  std::optional<TextRef> none;
  Text absent;
  struct Case {
    DWORD processId;
    std::optional<TextRef> titlePart;
    std::optional<TextRef> classPart;
    HWND expected;
  } cases[] = {
      {wizard, none, none, wizardWindow},
      {wizard, TextRef("Setup"), none, wizardWindow},
      {wizard, TextRef("wizard"), none, wizardWindow},
      {wizard, TextRef("setup"), none, nullptr},  // case-sensitive
      {wizard, TextRef(""), none, wizardWindow},
      {wizard, TextRef(absent), none, wizardWindow},
      {wizard, none, TextRef("FakePlayer"), wizardWindow},
      {wizard, none, TextRef("fakeplayer"), nullptr},
      {wizard, none, TextRef(""), wizardWindow},
      {wizard, TextRef("Setup"), TextRef("Fake"), wizardWindow},
      {wizard, TextRef("Setup"), TextRef("Nope"), nullptr},
      {wizard, TextRef("Nope"), TextRef("Fake"), nullptr},
      // An empty filter is still a filter: an empty title fails it.
      {untitled, none, none, untitledWindow},
      {untitled, TextRef(""), none, nullptr},
      {untitled, TextRef(absent), none, nullptr},
      {untitled, none, TextRef(""), untitledWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.processId == wizard ? "\"Setup wizard\"" : "untitled") +
                 ", title filter " + (c.titlePart ? Show(Text(c.titlePart->p)) : "omitted") +
                 ", class filter " + (c.classPart ? Show(Text(c.classPart->p)) : "omitted"));
    EXPECT_EQ(FindProcessWindow(c.processId, c.titlePart, c.classPart, kGenerousMs), c.expected);
  }
}

TEST(WindowLookup, HiddenWindowsAndOtherProcessesAreSkipped) {
  HelperCopies children;
  DWORD hidden = children.StartPlayer("winutil-hidden.exe", "--hidden");
  DWORD shown = children.StartPlayer("winutil-shown.exe");
  ASSERT_NE(hidden, 0u);
  ASSERT_NE(shown, 0u);
  EXPECT_EQ(FindProcessWindow(hidden, std::nullopt, std::nullopt, 300), nullptr);
  HWND window = FindProcessWindow(shown, std::nullopt, std::nullopt, kGenerousMs);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetWindowProcessId(window), shown);
  EXPECT_EQ(FindProcessWindow(GetCurrentProcessId(), std::nullopt, std::nullopt, 300), nullptr)
      << "the test process has no window";
}

TEST(WindowLookup, ChildWindowsAreNeverExamined) {
  OwnWindows own;
  HWND parent = own.Make("Parent", true);
  own.Make("ChildText", true, parent, "STATIC");
  EXPECT_EQ(FindProcessWindow(GetCurrentProcessId(), TextRef("ChildText"), std::nullopt, kGenerousMs),
            nullptr);
  EXPECT_EQ(FindProcessWindow(GetCurrentProcessId()), parent);
}

TEST(WindowLookup, TheFirstCandidateDecides) {
  HelperCopies children;
  DWORD player = children.StartPlayer("winutil-two.exe", "--title Alpha --second-title Beta");
  ASSERT_NE(player, 0u);
  HWND first = SettledFirstVisibleWindowOf(player);
  ASSERT_NE(first, nullptr);
  Text firstTitle = GetWindowTitle(first);
  const char* otherTitle = CompareText(firstTitle, "Alpha") == 0 ? "Beta" : "Alpha";
  EXPECT_EQ(FindProcessWindow(player, TextRef(firstTitle), std::nullopt, kGenerousMs), first);
  EXPECT_EQ(FindProcessWindow(player, TextRef(otherTitle), std::nullopt, kGenerousMs), nullptr)
      << "a later window that would pass is not looked at";
  EXPECT_EQ(FindProcessWindow(player), first);
}

TEST(WindowLookup, ClassNamesAreSeenUpTo49Bytes) {
  const std::string longClass = "Fb2kClass_0123456789_abcdefghijklmnopqrstuvwxyz_TAIL";
  ASSERT_GT(longClass.size(), 50u);
  HelperCopies children;
  DWORD player = children.StartPlayer("winutil-class.exe", "--class " + longClass);
  ASSERT_NE(player, 0u);
  HWND window = FirstVisibleWindowOf(player);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CompareText(GetWindowClassName(window), longClass.substr(0, 49).c_str()), 0)
      << Show(GetWindowClassName(window));
  struct Case {
    std::string classPart;
    HWND expected;
  } cases[] = {
      {longClass.substr(0, 49), window},
      {longClass.substr(40, 9), window},
      {longClass.substr(0, 50), nullptr},
      {"TAIL", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classPart);
    EXPECT_EQ(FindProcessWindow(player, std::nullopt, TextRef(c.classPart.c_str()), kGenerousMs),
              c.expected);
  }
}

TEST(WindowLookup, TimeLimits) {
  OwnWindows own;
  HWND visible = own.Make("Visible now", true);
  DWORD self = GetCurrentProcessId();
  struct Case {
    std::optional<int> limit;
    HWND expected;
  } cases[] = {
      {std::nullopt, visible}, {-1, visible},     {kGenerousMs, visible},
      {0, nullptr},            {-2, nullptr},     {INT_MIN, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit ? std::to_string(*c.limit) : std::string("omitted"));
    EXPECT_EQ(FindProcessWindow(self, std::nullopt, std::nullopt, c.limit), c.expected);
  }
}

// A window that a timer of this thread shows later: only a wait that lets
// the thread's messages through, and lasts long enough, finds it.
class LateWindow {
 public:
  LateWindow(OwnWindows& own, UINT delayMs) : window_(own.Make("Late", false)) {
    SetTimer(window_, 1, delayMs, [](HWND window, UINT, UINT_PTR id, DWORD) {
      KillTimer(window, id);
      ShowWindow(window, SW_SHOWNOACTIVATE);
    });
  }
  HWND Window() const { return window_; }

 private:
  HWND window_;
};

TEST(WindowLookup, WaitsWithoutALimitForALateWindow) {
  const std::optional<int> limits[] = {std::nullopt, -1};
  for (const std::optional<int>& limit : limits) {
    SCOPED_TRACE(limit ? "-1" : "omitted");
    OwnWindows own;
    LateWindow late(own, 300);
    EXPECT_EQ(FindProcessWindow(GetCurrentProcessId(), std::nullopt, std::nullopt, limit),
              late.Window());
  }
}

TEST(WindowLookup, ALimitEndsTheWaitBeforeALateWindow) {
  OwnWindows own;
  LateWindow late(own, 1000);
  EXPECT_EQ(FindProcessWindow(GetCurrentProcessId(), std::nullopt, std::nullopt, 50), nullptr);
  EXPECT_FALSE(IsWindowVisible(late.Window()));
  EXPECT_EQ(FindProcessWindow(GetCurrentProcessId(), std::nullopt, std::nullopt, kGenerousMs),
            late.Window());
}

TEST(WindowLookup, ByImageName) {
  HelperCopies children;
  DWORD hidden = children.StartPlayer("winutil-hidden.exe", "--hidden");
  DWORD shown = children.StartPlayer("winutil-shown.exe");
  ASSERT_NE(hidden, 0u);
  ASSERT_NE(shown, 0u);
  HWND shownWindow = FirstVisibleWindowOf(shown);
  ASSERT_NE(shownWindow, nullptr);
  struct Case {
    const char* imageName;
    HWND expected;
  } cases[] = {
      {"winutil-absent.exe", NoSuchProcessWindow()},
      {"", NoSuchProcessWindow()},
      {"winutil-hidden.exe", nullptr},
      {"winutil-shown.exe", shownWindow},
      {"WINUTIL-SHOWN.EXE", shownWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imageName);
    EXPECT_EQ(FindProcessWindowByName(c.imageName), c.expected);
  }
  EXPECT_EQ(reinterpret_cast<INT_PTR>(NoSuchProcessWindow()), -1);
}

TEST(WindowLookup, PropertiesOfAWindowThatIsGone) {
  OwnWindows own;
  HWND window = own.Make("Soon gone", true);
  DestroyWindow(window);
  EXPECT_EQ(GetWindowProcessId(window), 0u);
  EXPECT_EQ(GetWindowProcessId(nullptr), 0u);
  EXPECT_EQ(Show(GetWindowTitle(window)), "<absent>");
  EXPECT_EQ(Show(GetWindowClassName(window)), "<absent>");
}

TEST(BringWindowToFront, RestoresRaisesAndSetsTheTopmostState) {
  HelperCopies children;
  DWORD player = children.StartPlayer("winutil-raise.exe");
  ASSERT_NE(player, 0u);
  HWND window = FirstVisibleWindowOf(player);
  ASSERT_NE(window, nullptr);

  // Omitted topmost: restored, in front, and no longer topmost.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  ASSERT_TRUE(IsTopmost(window));
  ASSERT_TRUE(WaitUntilTheWindowManagerShowsItIconic(window)) << "no Iconic WM_STATE within " << kUnixTimeoutMs << " ms";
  BringWindowToFront(window);
  EXPECT_FALSE(IsIconic(window));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsTopmost(window));
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; }, 5000))
      << "the foreground is " << Describe(GetForegroundWindow()) << ", not " << Describe(window)
      << " of process " << player;

  BringWindowToFront(window, true);
  EXPECT_TRUE(IsTopmost(window));
  BringWindowToFront(window, false);
  EXPECT_FALSE(IsTopmost(window));

  // Nothing to raise: nothing changes.
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  const HWND nothing[] = {nullptr, NoSuchProcessWindow()};
  for (HWND target : nothing) {
    BringWindowToFront(target);
    BringWindowToFront(target, true);
  }
  EXPECT_TRUE(IsIconic(window));
  EXPECT_FALSE(IsTopmost(window));
}

}  // namespace
