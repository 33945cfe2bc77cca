// ShowMessage: the style word that reaches MessageBoxA, and real boxes shown
// from a second thread and read from this one as a user would see them.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "host/text/wide_text.h"
#include "host/ui/dialog.h"
#include "support/scratch.h"

namespace {

TEST(MessageBoxStyle, AddsTaskModalUnlessSystemModal) {
  const struct {
    uint32_t flags;
    uint32_t style;
  } cases[] = {
      {0, 0x2000},           {0x10010, 0x12010}, {0x10030, 0x12030}, {0x10040, 0x12040},
      {0x1000, 0x1000},      {0x1040, 0x1040},   {0x2000, 0x2000},   {0x3000, 0x3000},
      {0x10001, 0x12001},    {0xFFFFEFFF, 0xFFFFEFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(c.style, MessageBoxStyle(c.flags)) << std::hex << c.flags;
}

constexpr DWORD kBoxMs = 15000;

// No title argument at all, as opposed to a null one.
const char kNoTitle[] = "<none>";

// The thread that shows the box: it owns one other top-level window, and
// shows the box with or without a title.
struct BoxThread {
  const char* message;
  uint32_t flags;
  const char* title;  // kNoTitle: not given
  HWND other = nullptr;
  HANDLE ready = nullptr;

  static DWORD WINAPI Main(void* parameter) {
    auto* self = static_cast<BoxThread*>(parameter);
    self->other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    SetEvent(self->ready);
    if (self->title == kNoTitle) {
      ShowMessage(self->message, self->flags);
    } else {
      ShowMessage(self->message, self->flags, self->title);
    }
    DestroyWindow(self->other);
    return 0;
  }
};

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  char name[16];
  if (GetClassNameA(window, name, sizeof name) && !strcmp(name, "#32770")) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The box belongs to a thread of this process, which a loaded machine can
// keep from answering for a while: it is not hung, so the reads wait for it.
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
  return text;
}

// The icon of the box: in Wine a static control with SS_ICON style.
HICON IconOf(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[16];
    GetClassNameA(child, name, sizeof name);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (!strcmp(name, "Static") || !strcmp(name, "STATIC")) {
      if ((style & SS_TYPEMASK) == SS_ICON && (style & WS_VISIBLE)) {
        DWORD_PTR icon = 0;
        SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_NORMAL, 5000, &icon);
        return reinterpret_cast<HICON>(icon);
      }
    }
  }
  return nullptr;
}

struct BoxCase {
  const char* name;
  const char* message;
  uint32_t flags;
  const char* title;
  const wchar_t* shownTitle;
  const wchar_t* shownText;
  LPCSTR icon;  // IDI_..., nullptr: none
  bool othersDisabled;
  bool topmost;
};

void RunBoxCase(const BoxCase& c) {
  SCOPED_TRACE(c.name);
  BoxThread box = {c.message, c.flags, c.title};
  box.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD threadId = 0;
  HANDLE thread = CreateThread(nullptr, 0, BoxThread::Main, &box, 0, &threadId);
  ASSERT_NE(nullptr, thread);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(box.ready, kBoxMs));
  CloseHandle(box.ready);

  HWND dialog = nullptr;
  bool shown = false;
  for (DWORD waited = 0; waited < kBoxMs && !shown; waited += 10) {
    EnumThreadWindows(threadId, FindDialog, reinterpret_cast<LPARAM>(&dialog));
    shown = dialog && IsWindowVisible(dialog);
    if (!shown) Sleep(10);
  }
  ASSERT_TRUE(shown) << "no box";

  EXPECT_EQ(std::wstring(c.shownTitle), TextOf(dialog));
  EXPECT_EQ(std::wstring(c.shownText), TextOf(GetDlgItem(dialog, 0xFFFF)));
  EXPECT_EQ(c.icon ? LoadIconA(nullptr, c.icon) : nullptr, IconOf(dialog));
  EXPECT_EQ(nullptr, GetWindow(dialog, GW_OWNER));
  EXPECT_EQ(c.othersDisabled, !IsWindowEnabled(box.other));
  EXPECT_EQ(c.topmost, (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
  // The call returns only when the box is closed.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(thread, 0));

  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kBoxMs)) << "the box does not close";
  EXPECT_FALSE(IsWindow(dialog));
  CloseHandle(thread);
}

TEST(ShowMessage, ShowsATaskModalBoxWithoutOwner) {
  const BoxCase cases[] = {
      {"no title given", "恭喜！", 0, kNoTitle, L"信息：", L"恭喜！", nullptr, true, false},
      {"an absent title", "恭喜！", 0, nullptr, L"信息：", L"恭喜！", nullptr, true, false},
      {"an error", "热键安装失败，请联系开发者解决。", 0x10010, "抱歉", L"抱歉", L"热键安装失败，请联系开发者解决。",
       IDI_HAND, true, false},
      {"a warning", "注意", 0x10030, "重要提示，请一定看完。", L"重要提示，请一定看完。", L"注意",
       IDI_EXCLAMATION, true, false},
      {"information without a title", "foobar2000配置 安装成功。", 0x10040, kNoTitle, L"信息：",
       L"foobar2000配置 安装成功。", IDI_ASTERISK, true, false},
      {"system modal stays as given", "系统", 0x1000, "恭喜", L"恭喜", L"系统", nullptr, false, true},
      {"an empty title and an absent message", nullptr, 0, "", L"", L"", nullptr, true, false},
  };
  for (const BoxCase& c : cases) RunBoxCase(c);
}

// A message that names folders shows each as Windows shows it: a level that
// the program carries by its short name appears by its long one, and a path
// that is gone stands as it was given.
TEST(MessageNamingPaths, ShowsEveryPathByItsLongNames) {
  ScratchFolder scratch;
  std::wstring base = std::wstring(WideText(scratch.Path().c_str()).Str());
  std::wstring folder = base + L"\\S\u00F8ren";
  std::wstring kept = folder + L"\\configuration.before-Brisko-20261214-0415";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(kept.c_str(), nullptr));
  Text carried = PathFromWide(kept.c_str());
  ASSERT_EQ(std::string(carried.Str()).find('\xF8'), std::string::npos);
  ASSERT_EQ(std::string(carried.Str()).find('?'), std::string::npos) << carried.Str();
  const struct {
    Text paths;
    std::wstring shown;
  } cases[] = {
      {carried, kept},
      {JoinText(carried, "\r\n", carried), kept + L"\r\n" + kept},
      {JoinText(carried, "\r\n", "C:\\gone\\\xCE\xC2"), kept + L"\r\nC:\\gone\\\u6E29"},
      {Text(), L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths.Str());
    WideString message;
    MessageNamingPaths(message, "\xC7\xB0\r\n", c.paths, "\r\n\xBA\xF3");  // 前 … 后
    EXPECT_EQ(std::wstring(message.Str()), L"\u524D\r\n" + c.shown + L"\r\n\u540E");
  }
}

}  // namespace
