// The single-instance guard, in processes of its own: guardprobe.exe runs
// the guard with the options of its command line (tests/helpers). A process
// that passes shows a window titled "passed:<instance name>" and ends with
// kPassed when released; one that gives way ends inside the guard with 0.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/helper_copies.h"
#include "winutil/single_instance.h"
#include "support/wait.h"

namespace {

constexpr DWORD kPassed = 7;
constexpr DWORD kExitWaitMs = 30000;
// The MD5 digest of the default name's text in code page 936.
constexpr char kDefaultInstanceName[] = "917b41c1b5ace220c8b4dcacd5857727";

// A name no other test uses, so that a mark left by a failed test cannot
// reach another one.
std::string UniqueName(const char* what) {
  return std::string("fb2k-winutil-") + what + "-" + std::to_string(GetCurrentProcessId());
}

// A manual-reset event made by the test, for --start-gate and --release.
class TestEvent {
 public:
  explicit TestEvent(const std::string& name)
      : name_(name), handle_(CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
  ~TestEvent() { CloseHandle(handle_); }
  const std::string& Name() const { return name_; }
  void Set() { SetEvent(handle_); }

 private:
  std::string name_;
  HANDLE handle_;
};

// The top-level window of the process with the given class, or 0.
HWND WindowOfClass(DWORD processId, const char* className) {
  struct Search {
    DWORD processId;
    const char* className;
    HWND found;
  } search = {processId, className, nullptr};
  EnumWindows(
      [](HWND window, LPARAM lParam) -> BOOL {
        Search* s = reinterpret_cast<Search*>(lParam);
        DWORD owner = 0;
        char name[64] = {};
        GetWindowThreadProcessId(window, &owner);
        GetClassNameA(window, name, sizeof name);
        if (owner != s->processId || lstrcmpA(name, s->className) != 0) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The guard's box may be slow to answer on a loaded machine; it is not hung,
// so the reads wait for it rather than give up at once.
std::wstring WideText(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                      10000, &copied);
  return text;
}

std::string AnsiTitle(HWND window) {
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  return title;
}

struct MessageBoxSeen {
  std::wstring title;
  std::wstring text;
  bool hasIcon = false;
};

// Waits for the process's message box, reads it and presses OK.
bool ReadAndCloseMessageBox(DWORD processId, MessageBoxSeen* seen) {
  HWND box = nullptr;
  if (!WaitUntil([&] { return (box = WindowOfClass(processId, "#32770")) != nullptr; })) return false;
  // The box is listed before its controls are made and filled; it is shown
  // once they are.
  WaitUntil([&] { return IsWindowVisible(box) != FALSE; });
  HWND text = GetDlgItem(box, 0xFFFF);
  seen->title = WideText(box);
  seen->text = text ? WideText(text) : L"<no text control>";
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    DWORD_PTR icon = 0;
    SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_NORMAL, 10000, &icon);
    if (icon) seen->hasIcon = true;
  }
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return true;
}

DWORD ExitCodeAfterEnd(HANDLE process) {
  if (WaitForSingleObject(process, kExitWaitMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process, &code);
  return code;
}

bool EventExists(const std::string& name) {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
  if (event) CloseHandle(event);
  return event != nullptr;
}

class SingleInstanceGuard : public ::testing::Test {
 protected:
  void SetUp() override { guard_ = children_.Place("guardprobe.exe", "guardprobe.exe"); }

  // Starts a guard process; *id gets its process id.
  HANDLE StartGuard(const std::string& args, DWORD* id = nullptr) {
    return StartGuardAs(guard_, args, id);
  }
  HANDLE StartGuardAs(const std::string& exe, const std::string& args, DWORD* id = nullptr) {
    return children_.Start(exe, args, id);
  }
  // Starts a guard that is expected to pass; returns its passed window.
  HWND StartHolder(const std::string& args, HANDLE* process = nullptr) {
    DWORD id = 0;
    HANDLE started = StartGuard(args, &id);
    if (process) *process = started;
    HWND window = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (window = WindowOfClass(id, "Fb2kGuardProbe")) != nullptr; }))
        << "the guard with " << args << " did not pass";
    return window;
  }

  HelperCopies children_;
  std::string guard_;
};

TEST_F(SingleInstanceGuard, TheFirstPassesAndHoldsTheMarkWhileItRuns) {
  const std::string name = UniqueName("first");
  TestEvent release(UniqueName("release"));
  HANDLE first = nullptr;
  HWND window = StartHolder("--name " + name + " --release " + release.Name(), &first);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(AnsiTitle(window), "passed:" + name) << "a supplied name is left as it was";
  EXPECT_TRUE(EventExists(name));

  release.Set();
  EXPECT_EQ(ExitCodeAfterEnd(first), kPassed);
  EXPECT_FALSE(EventExists(name)) << "the mark goes with its process";
  EXPECT_NE(StartHolder("--name " + name), nullptr) << "a new instance starts normally";
}

TEST_F(SingleInstanceGuard, AMarkLeftByAnEndedProcessDoesNotCount) {
  const std::string name = UniqueName("killed");
  HANDLE first = nullptr;
  ASSERT_NE(StartHolder("--name " + name, &first), nullptr);
  TerminateProcess(first, 0);
  WaitForSingleObject(first, kExitWaitMs);
  EXPECT_NE(StartHolder("--name " + name), nullptr);
}

TEST_F(SingleInstanceGuard, TheSecondShowsItsMessageAndEnds) {
  const std::string name = UniqueName("message");
  ASSERT_NE(StartHolder("--name " + name), nullptr);
  struct Case {
    std::string options;
    std::wstring text;
    bool hasIcon;
  } cases[] = {
      {"--show", L"对不起,该进程已打开!", false},
      {"--show --message \"您已运行Ostalufoobar2000配置安装器，请勿重复运行。\"",
       L"您已运行Ostalufoobar2000配置安装器，请勿重复运行。", false},
      {"--show --message \"\"", L"", false},
      {"--show --flags 64", L"对不起,该进程已打开!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    DWORD id = 0;
    HANDLE second = StartGuard("--name " + name + " " + c.options, &id);
    MessageBoxSeen seen;
    ASSERT_TRUE(ReadAndCloseMessageBox(id, &seen)) << "no message box";
    EXPECT_EQ(seen.title, L"友情提醒:");
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.hasIcon, c.hasIcon);
    EXPECT_EQ(ExitCodeAfterEnd(second), 0u);
  }
}

// The mark of an installer of higher integrity (elevated) can be neither
// opened nor created from here: both calls fail with ERROR_ACCESS_DENIED. An
// event whose security grants nobody anything brings that answer about.
TEST_F(SingleInstanceGuard, AMarkThatMayNotBeOpenedIsAnotherInstance) {
  const std::string name = UniqueName("denied");
  SECURITY_DESCRIPTOR security;
  ASSERT_TRUE(InitializeSecurityDescriptor(&security, SECURITY_DESCRIPTOR_REVISION));
  ACL emptyAcl;
  ASSERT_TRUE(InitializeAcl(&emptyAcl, sizeof emptyAcl, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&security, TRUE, &emptyAcl, FALSE));
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, &security, FALSE};
  HANDLE mark = CreateEventA(&attributes, FALSE, FALSE, name.c_str());
  ASSERT_NE(mark, nullptr);
  ASSERT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  DWORD id = 0;
  HANDLE second = StartGuard("--name " + name + " --show", &id);
  MessageBoxSeen seen;
  EXPECT_TRUE(ReadAndCloseMessageBox(id, &seen)) << "no message box: the guard passed";
  EXPECT_EQ(seen.text, L"对不起,该进程已打开!");
  EXPECT_EQ(ExitCodeAfterEnd(second), 0u);
  CloseHandle(mark);
}

TEST_F(SingleInstanceGuard, WithoutShowMessageTheSecondEndsSilently) {
  const std::string name = UniqueName("silent");
  ASSERT_NE(StartHolder("--name " + name), nullptr);
  DWORD id = 0;
  HANDLE second = StartGuard("--name " + name + " --message unused", &id);
  EXPECT_EQ(ExitCodeAfterEnd(second), 0u);
  EXPECT_EQ(WindowOfClass(id, "#32770"), nullptr);
}

TEST_F(SingleInstanceGuard, AnEmptyOrOmittedNameIsTheDigestName) {
  struct Case {
    const char* holderName;  // nullptr: --name omitted
    const char* secondName;
  } cases[] = {
      {"", nullptr},
      {nullptr, kDefaultInstanceName},
      {kDefaultInstanceName, ""},
  };
  for (const Case& c : cases) {
    auto nameOption = [](const char* name) {
      return name ? std::string("--name \"") + name + "\"" : std::string();
    };
    SCOPED_TRACE("holder " + nameOption(c.holderName) + ", second " + nameOption(c.secondName));
    TestEvent release(UniqueName("release-digest"));
    HANDLE holder = nullptr;
    HWND window = StartHolder(nameOption(c.holderName) + " --release " + release.Name(), &holder);
    ASSERT_NE(window, nullptr);
    if (c.holderName) {
      EXPECT_EQ(AnsiTitle(window), std::string("passed:") + kDefaultInstanceName)
          << "the caller's variable holds the name";
    }
    EXPECT_TRUE(EventExists(kDefaultInstanceName));
    HANDLE second = StartGuard(nameOption(c.secondName));
    EXPECT_EQ(ExitCodeAfterEnd(second), 0u) << "the second gives way";
    release.Set();
    EXPECT_EQ(ExitCodeAfterEnd(holder), kPassed);
  }
}

TEST_F(SingleInstanceGuard, OfManyStartedTogetherExactlyOnePasses) {
  constexpr int kGuards = 8;
  constexpr int kRounds = 3;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string name = UniqueName("race") + "-" + std::to_string(round);
    TestEvent gate(name + "-gate");
    TestEvent release(name + "-release");
    const std::string arrivedName = name + "-arrived";
    HANDLE arrived = CreateSemaphoreA(nullptr, 0, kGuards, arrivedName.c_str());
    ASSERT_NE(arrived, nullptr);
    std::vector<HANDLE> guards;
    std::vector<DWORD> ids;
    for (int i = 0; i < kGuards; ++i) {
      DWORD id = 0;
      guards.push_back(StartGuard("--name " + name + " --start-gate " + gate.Name() +
                                      " --arrived " + arrivedName + " --release " + release.Name(),
                                  &id));
      ids.push_back(id);
      ASSERT_NE(guards.back(), nullptr);
    }
    // Open the gate once every guard waits at it.
    int waiting = 0;
    while (waiting < kGuards && WaitForSingleObject(arrived, kExitWaitMs) == WAIT_OBJECT_0) {
      ++waiting;
    }
    CloseHandle(arrived);
    ASSERT_EQ(waiting, kGuards);
    gate.Set();

    // Each guard either gives way and ends, or passes, shows its window and
    // waits for the release.
    int gaveWay = 0, showedWindow = 0;
    auto settled = [&] {
      gaveWay = showedWindow = 0;
      for (size_t i = 0; i < guards.size(); ++i) {
        if (WaitForSingleObject(guards[i], 0) == WAIT_OBJECT_0) {
          ++gaveWay;
        } else if (WindowOfClass(ids[i], "Fb2kGuardProbe")) {
          ++showedWindow;
        }
      }
      return gaveWay + showedWindow == kGuards;
    };
    EXPECT_TRUE(WaitUntil(settled));
    EXPECT_EQ(showedWindow, 1);
    EXPECT_EQ(gaveWay, kGuards - 1);
    release.Set();
    int passed = 0;
    for (HANDLE guard : guards) {
      DWORD code = ExitCodeAfterEnd(guard);
      EXPECT_TRUE(code == 0 || code == kPassed) << "exit code " << code;
      passed += code == kPassed;
    }
    EXPECT_EQ(passed, 1);
  }
}

TEST_F(SingleInstanceGuard, TheSecondRaisesTheWindowOfItsOwnExecutableName) {
  struct Case {
    const char* secondExe;  // the second guard's file name
    bool raised;
  } cases[] = {
      {"guardprobe.exe", true},
      {"other-guard.exe", false},
  };
  const std::string other = children_.Place("guardprobe.exe", "other-guard.exe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondExe);
    const std::string name = UniqueName("raise");
    TestEvent release(UniqueName("release-raise"));
    HANDLE holder = nullptr;
    HWND window = StartHolder("--name " + name + " --release " + release.Name(), &holder);
    ASSERT_NE(window, nullptr);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));

    const std::string& exe = std::string(c.secondExe) == "guardprobe.exe" ? guard_ : other;
    HANDLE second = StartGuardAs(exe, "--name " + name + " --activate");
    EXPECT_EQ(ExitCodeAfterEnd(second), 0u);
    EXPECT_EQ(!IsIconic(window), c.raised);
    bool topmost = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    EXPECT_EQ(topmost, !c.raised) << "raised windows end non-topmost";

    release.Set();
    EXPECT_EQ(ExitCodeAfterEnd(holder), kPassed);
  }
}

// An elevated copy takes the mark over from the installer that started it,
// only when that installer offers it through its handoff event; holding
// the mark itself, it keeps the mark alive after the other one has ended.
TEST(AdoptInstanceMark, TakesOverOnlyAnOfferedMark) {
  const std::string mark = UniqueName("adopted-mark");
  const std::string handoff = UniqueName("handoff");
  EXPECT_FALSE(AdoptInstanceMark(mark.c_str(), handoff.c_str())) << "nothing offered";
  EXPECT_FALSE(AdoptInstanceMark(mark.c_str(), "")) << "no handoff named";

  HANDLE offered = CreateEventA(nullptr, TRUE, FALSE, handoff.c_str());
  ASSERT_NE(offered, nullptr);
  EXPECT_FALSE(AdoptInstanceMark(mark.c_str(), handoff.c_str())) << "no mark to take over";
  EXPECT_EQ(WaitForSingleObject(offered, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  HANDLE held = CreateEventA(nullptr, FALSE, FALSE, mark.c_str());
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(AdoptInstanceMark(mark.c_str(), handoff.c_str()));
  EXPECT_EQ(WaitForSingleObject(offered, 0), static_cast<DWORD>(WAIT_OBJECT_0))
      << "the asking installer is not told";
  CloseHandle(held);
  HANDLE still = OpenEventA(SYNCHRONIZE, FALSE, mark.c_str());
  EXPECT_NE(still, nullptr) << "the mark lapsed with the installer that made it";
  if (still) CloseHandle(still);
  CloseHandle(offered);
}

}  // namespace
