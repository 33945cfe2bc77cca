// ProcessPendingEvents on the thread's real message queue: what is posted
// before the call, what the window and the key pre-translator receive, and
// what is still queued afterwards. WaitHandlingMessages on events that
// message handlers set.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/ui/messages.h"
#include "support/wait.h"

namespace {

using Seen = std::vector<std::pair<UINT, WPARAM>>;

// WM_APP + 5 posts WM_APP + 6 from inside its handler.
constexpr UINT kRepost = WM_APP + 5;
// WM_APP + 7 sets the event in lParam.
constexpr UINT kSetEvent = WM_APP + 7;

// Both lists are globals because the window procedure and the pre-translator are plain functions
// without a context argument. Each test clears what it compares before it posts.
Seen g_dispatched;
Seen g_preTranslated;
HWND g_window = nullptr;

// A real window also gets activation, painting and other system messages, which would upset exact
// comparisons, so just the keyboard range and WM_APP to WM_APP + 99 are kept. WM_QUIT falls
// outside both ranges; Drain adds it itself.
bool Recorded(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_APP && message < WM_APP + 100);
}

// The message is recorded before it is acted on, so a kRepost entry stands ahead of the WM_APP + 6
// that it causes. That second message is posted, not sent: it is seen in the same call only if the
// loop under test looks at the queue again.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Recorded(message)) g_dispatched.push_back({message, wParam});
  if (message == kRepost) PostMessageA(window, WM_APP + 6, 0, 0);
  // The event is set inside the dispatch, so a wait that does not dispatch messages would not see
  // it signalled.
  if (message == kSetEvent) SetEvent(reinterpret_cast<HANDLE>(lParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

// Consumes F2 and Alt+Q.
bool ConsumeF2AndAltQ(const MSG& message) {
  // Recorded before the decision, so messages that are let through appear in the list as well as
  // those consumed.
  g_preTranslated.push_back({message.message, message.wParam});
  // True means consumed: the tables then expect neither a dispatch nor a character message. 'Q' is
  // compared as a virtual-key code, which for letters is the capital, whether or not Shift is
  // down.
  return (message.message == WM_KEYDOWN && message.wParam == VK_F2) ||
         (message.message == WM_SYSKEYDOWN && message.wParam == 'Q');
}

// Everything still queued for the thread, removed without handling it.
Seen Drain() {
  // A null window takes messages of the thread's windows and those posted to the thread itself.
  // PeekMessageA reports WM_QUIT like any other message, so the loop goes on past it and what
  // stands behind it is returned too.
  Seen left;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (Recorded(message.message) || message.message == WM_QUIT) left.push_back({message.message, message.wParam});
  }
  return left;
}

struct Post {
  // kToWindow uses the three values below, kToThread drops lParam, and kQuit takes wParam as the
  // exit code and ignores the message.
  enum Kind { kToWindow, kToThread, kQuit } kind;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The three lists are compared whole and in order, so an unexpected extra message fails a case
// just as a lacking one does.
struct PendingCase {
  const char* name;
  std::vector<Post> posts;
  bool preTranslator;
  Seen dispatched;
  Seen preTranslated;
  Seen left;
};

class ProcessPendingEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Fb2kPendingEvents";
    // The class is not unregistered in TearDown. When several tests share a process, later
    // registrations fail and the window is created from the class that is already there.
    RegisterClassA(&windowClass);
    g_window = CreateWindowExA(0, "Fb2kPendingEvents", "pending", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, g_window);
  }
  void TearDown() override {
    // The pre-translator is taken out before the window goes, so it does not reach into a later
    // test. The last Drain removes a WM_QUIT or thread message that destroying the window leaves
    // in the queue.
    SetKeyPreTranslator(nullptr);
    DestroyWindow(g_window);
    Drain();
  }

  void Run(const PendingCase& c) {
    SCOPED_TRACE(c.name);
    // Emptying the queue comes before clearing the lists, because PeekMessageA can itself call the
    // window procedure for sent messages.
    Drain();
    g_dispatched.clear();
    g_preTranslated.clear();
    SetKeyPreTranslator(c.preTranslator ? ConsumeF2AndAltQ : nullptr);
    for (const Post& post : c.posts) {
      if (post.kind == Post::kToWindow) PostMessageA(g_window, post.message, post.wParam, post.lParam);
      // A thread message has no window to be dispatched to. It therefore shows up in neither list
      // once taken, and its absence from what is left proves that it was removed.
      if (post.kind == Post::kToThread) PostThreadMessageA(GetCurrentThreadId(), post.message, post.wParam, 0);
      // PostQuitMessage marks the thread as quitting instead of taking a place in the queue; a
      // WM_QUIT sent through PostThreadMessageA keeps its place. The cases need both kinds.
      if (post.kind == Post::kQuit) PostQuitMessage(static_cast<int>(post.wParam));
    }
    ProcessPendingEvents();
    EXPECT_EQ(c.dispatched, g_dispatched);
    EXPECT_EQ(c.preTranslated, g_preTranslated);
    // This comparison empties the queue, so it must follow the call under test.
    EXPECT_EQ(c.left, Drain());
  }
};

constexpr UINT A1 = WM_APP + 1, A2 = WM_APP + 2, A3 = WM_APP + 3;

// A WM_QUIT ends the handling and must remain for the caller's own loop. With A1, WM_QUIT 4 and A2
// queued, A1 is dispatched, and both WM_QUIT 4 and A2 are still there in that order.
TEST_F(ProcessPendingEventsTest, HandlesWhatIsQueuedAndLeavesWmQuit) {
  const PendingCase cases[] = {
      {"an empty queue", {}, false, {}, {}, {}},
      {"posted messages, in order",
       {{Post::kToWindow, A1, 10, 0}, {Post::kToWindow, A2, 20, 0}, {Post::kToWindow, A3, 30, 0}}, false,
       {{A1, 10}, {A2, 20}, {A3, 30}}, {}, {}},
      {"a message posted by a handler", {{Post::kToWindow, kRepost, 0, 0}}, false,
       {{kRepost, 0}, {WM_APP + 6, 0}}, {}, {}},
      {"a thread message is taken", {{Post::kToThread, A1, 1, 0}, {Post::kToWindow, A2, 2, 0}}, false,
       {{A2, 2}}, {}, {}},
      {"WM_QUIT at the head stays, and what follows it",
       {{Post::kToThread, WM_QUIT, 4, 0}, {Post::kToWindow, A1, 1, 0}}, false, {}, {},
       {{WM_QUIT, 4}, {A1, 1}}},
      {"messages before a WM_QUIT are handled",
       {{Post::kToWindow, A1, 1, 0}, {Post::kToThread, WM_QUIT, 4, 0}, {Post::kToWindow, A2, 2, 0}}, false,
       {{A1, 1}}, {}, {{WM_QUIT, 4}, {A2, 2}}},
      {"PostQuitMessage stays for the main loop", {{Post::kQuit, 0, 9, 0}}, false, {}, {}, {{WM_QUIT, 9}}},
      // Windows hands out a PostQuitMessage after every posted message.
      {"PostQuitMessage among posted messages",
       {{Post::kToWindow, A1, 1, 0}, {Post::kQuit, 0, 9, 0}, {Post::kToWindow, A2, 2, 0}}, false,
       {{A1, 1}, {A2, 2}}, {}, {{WM_QUIT, 9}}},
  };
  for (const PendingCase& c : cases) Run(c);
}

TEST_F(ProcessPendingEventsTest, KeyMessagesPassThePreTranslator) {
  // The values are laid out as Windows does for key messages: repeat count 1 in the low word, the
  // scan code above it, and bit 29 set for a key pressed with Alt. Translation works from these
  // and the virtual key, so 'A' without Shift yields the character 'a'.
  const LPARAM keyA = 0x001E0001, altN = 0x20310001, altQ = 0x20100001, f2 = 0x003C0001;
  const PendingCase cases[] = {
      {"a consumed key", {{Post::kToWindow, WM_KEYDOWN, VK_F2, f2}}, true, {}, {{WM_KEYDOWN, VK_F2}}, {}},
      {"a consumed Alt key", {{Post::kToWindow, WM_SYSKEYDOWN, 'Q', altQ}}, true, {},
       {{WM_SYSKEYDOWN, 'Q'}}, {}},
      {"a key let through is translated", {{Post::kToWindow, WM_KEYDOWN, 'A', keyA}}, true,
       {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}, {{WM_KEYDOWN, 'A'}}, {}},
      {"an Alt key let through is translated", {{Post::kToWindow, WM_SYSKEYDOWN, 'N', altN}}, true,
       {{WM_SYSKEYDOWN, 'N'}, {WM_SYSCHAR, 'n'}}, {{WM_SYSKEYDOWN, 'N'}}, {}},
      {"a key going up is not pre-translated", {{Post::kToWindow, WM_KEYUP, 'A', keyA | 0xC0000000}}, true,
       {{WM_KEYUP, 'A'}}, {}, {}},
      {"a character is not pre-translated", {{Post::kToWindow, WM_CHAR, 'x', keyA}}, true, {{WM_CHAR, 'x'}},
       {}, {}},
      {"without a pre-translator", {{Post::kToWindow, WM_KEYDOWN, VK_F2, f2}}, false, {{WM_KEYDOWN, VK_F2}},
       {}, {}},
      {"keys and other messages in order",
       {{Post::kToWindow, A1, 1, 0}, {Post::kToWindow, WM_KEYDOWN, VK_F2, f2}, {Post::kToWindow, A2, 2, 0}},
       true, {{A1, 1}, {A2, 2}}, {{WM_KEYDOWN, VK_F2}}, {}},
  };
  for (const PendingCase& c : cases) Run(c);
}

class WaitHandlingMessagesTest : public ProcessPendingEventsTest {
 protected:
  // The base class goes first: it destroys the window and drains the queue, so no pending
  // kSetEvent can be dispatched with a handle that is already closed.
  void TearDown() override {
    ProcessPendingEventsTest::TearDown();
    for (HANDLE event : events_) CloseHandle(event);
  }
  HANDLE NewEvent(bool set) {
    // Manual reset: the event stays signalled after a wait has seen it, so looking at it again
    // while other handles are pending does not use it up. The fixture owns the handle until
    // TearDown.
    events_.push_back(CreateEventA(nullptr, TRUE, set ? TRUE : FALSE, nullptr));
    return events_.back();
  }
  static int Handled() {
    return static_cast<int>(std::count_if(g_dispatched.begin(), g_dispatched.end(),
                                          [](const std::pair<UINT, WPARAM>& m) { return m.first == kSetEvent; }));
  }

  std::vector<HANDLE> events_;
};

TEST_F(WaitHandlingMessagesTest, EndsWhenEveryHandleIsSignalledOrTheTimeIsUp) {
  // The three counts add up to the number of handles in the wait.
  struct Case {
    const char* what;
    int alreadySet;
    int setByAHandler;  // by a message posted before the wait
    int neverSet;
    uint32_t waitMs;
    bool result;
  } cases[] = {
      {"no handles", 0, 0, 0, 0, true},
      {"all signalled already", 2, 0, 0, 0, true},
      {"one never signalled, no time", 1, 0, 1, 0, false},
      {"one never signalled, the time runs out", 0, 1, 1, 50, false},
      // Only a wait that handles messages sees these signalled.
      {"signalled by the handlers of messages", 0, 2, 0, kHangGuardMs, true},
      {"signalled already and by a handler", 1, 1, 0, kHangGuardMs, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drain();
    g_dispatched.clear();
    std::vector<HANDLE> handles;
    for (int i = 0; i < c.alreadySet; ++i) handles.push_back(NewEvent(true));
    for (int i = 0; i < c.neverSet; ++i) handles.push_back(NewEvent(false));
    for (int i = 0; i < c.setByAHandler; ++i) {
      handles.push_back(NewEvent(false));
      // Posted before the wait starts, so the event can be set only while the wait itself is
      // dispatching.
      PostMessageA(g_window, kSetEvent, 0, reinterpret_cast<LPARAM>(handles.back()));
    }
    EXPECT_EQ(c.result, WaitHandlingMessages(handles.data(), static_cast<int>(handles.size()), c.waitMs));
    // Holds for a wait that times out as well: with one handle set by a handler and one never set,
    // the result is false but the one message has been handled.
    EXPECT_EQ(c.setByAHandler, Handled()) << "messages were left unhandled";
  }
}

// The first handle signalled ends the wait, also one that a message's
// handler signals during it (the handoff to the elevated copy).
TEST_F(WaitHandlingMessagesTest, WaitForFirstEndsWithTheFirstHandleSignalled) {
  struct Case {
    const char* what;
    std::vector<int> handles;  // 0: never set, 1: set already, 2: set by a handler
    uint32_t waitMs;
    // Index of the handle that ended the wait, or -1 for none. With several signalled at once, the
    // lowest index counts.
    int result;
  } cases[] = {
      {"none signalled, no time", {0, 0}, 0, -1},
      {"none signalled, the time runs out", {0, 0}, 50, -1},
      {"the second signalled already", {0, 1}, 0, 1},
      {"both signalled: the first counts", {1, 1}, 0, 0},
      {"signalled by the handler of a message", {2, 0}, kHangGuardMs, 0},
      {"the second signalled by a handler", {0, 2}, kHangGuardMs, 1},
      {"no handles", {}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drain();
    g_dispatched.clear();
    std::vector<HANDLE> handles;
    for (int kind : c.handles) {
      // Kind 2 starts unsignalled like kind 0; the posted message is the whole difference.
      handles.push_back(NewEvent(kind == 1));
      if (kind == 2) PostMessageA(g_window, kSetEvent, 0, reinterpret_cast<LPARAM>(handles.back()));
    }
    EXPECT_EQ(c.result, WaitForFirstHandlingMessages(handles.data(), static_cast<int>(handles.size()), c.waitMs));
  }
}

TEST_F(WaitHandlingMessagesTest, RefusesMoreHandlesThanOneWaitTakes) {
  std::vector<HANDLE> handles;
  // The bound is inclusive, which makes one handle more than the limit. Every one is signalled, so
  // the first call can fail only because of the count, and the second shows that the limit itself
  // is accepted.
  for (int i = 0; i <= kMaxWaitHandles; ++i) handles.push_back(NewEvent(true));
  EXPECT_FALSE(WaitHandlingMessages(handles.data(), static_cast<int>(handles.size()), 0));
  EXPECT_TRUE(WaitHandlingMessages(handles.data(), kMaxWaitHandles, 0));
}

}  // namespace
