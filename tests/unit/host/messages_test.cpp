// ProcessPendingEvents on the thread's real message queue: what is posted
// before the call, what the window and the key pre-translator receive, and
// what is still queued afterwards.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/messages.h"

namespace {

using Seen = std::vector<std::pair<UINT, WPARAM>>;

// WM_APP + 5 posts WM_APP + 6 from inside its handler.
constexpr UINT kRepost = WM_APP + 5;

Seen g_dispatched;
Seen g_preTranslated;
HWND g_window = nullptr;

bool Recorded(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_APP && message < WM_APP + 100);
}

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Recorded(message)) g_dispatched.push_back({message, wParam});
  if (message == kRepost) PostMessageA(window, WM_APP + 6, 0, 0);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Consumes F2 and Alt+Q.
bool ConsumeF2AndAltQ(const MSG& message) {
  g_preTranslated.push_back({message.message, message.wParam});
  return (message.message == WM_KEYDOWN && message.wParam == VK_F2) ||
         (message.message == WM_SYSKEYDOWN && message.wParam == 'Q');
}

// Everything still queued for the thread, removed without handling it.
Seen Drain() {
  Seen left;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (Recorded(message.message) || message.message == WM_QUIT) left.push_back({message.message, message.wParam});
  }
  return left;
}

struct Post {
  enum Kind { kToWindow, kToThread, kQuit } kind;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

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
    RegisterClassA(&windowClass);
    g_window = CreateWindowExA(0, "Fb2kPendingEvents", "pending", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, g_window);
  }
  void TearDown() override {
    SetKeyPreTranslator(nullptr);
    DestroyWindow(g_window);
    Drain();
  }

  void Run(const PendingCase& c) {
    SCOPED_TRACE(c.name);
    Drain();
    g_dispatched.clear();
    g_preTranslated.clear();
    SetKeyPreTranslator(c.preTranslator ? ConsumeF2AndAltQ : nullptr);
    for (const Post& post : c.posts) {
      if (post.kind == Post::kToWindow) PostMessageA(g_window, post.message, post.wParam, post.lParam);
      if (post.kind == Post::kToThread) PostThreadMessageA(GetCurrentThreadId(), post.message, post.wParam, 0);
      if (post.kind == Post::kQuit) PostQuitMessage(static_cast<int>(post.wParam));
    }
    ProcessPendingEvents();
    EXPECT_EQ(c.dispatched, g_dispatched);
    EXPECT_EQ(c.preTranslated, g_preTranslated);
    EXPECT_EQ(c.left, Drain());
  }
};

constexpr UINT A1 = WM_APP + 1, A2 = WM_APP + 2, A3 = WM_APP + 3;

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

}  // namespace
