// TerminateProcessByName against copies of tests/helpers/fakeplayer.exe
// started under the image names and window titles of each case.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/process/privilege.h"
#include "host/process/process.h"
#include "support/helper_copies.h"
#include "support/processes.h"

namespace {

constexpr DWORD kStartMs = 20000;
constexpr DWORD kEndMs = 10000;
// How long a process that must keep running is watched after the call.
constexpr DWORD kWatchMs = 300;

struct Started {
  std::string image;  // the copy's file name
  std::string title;  // of its window
};

// Starts a copy of the stand-in under the image name, in a folder of that
// name, and waits until its window exists.
HANDLE StartPlayer(HelperCopies& players, const Started& started) {
  const std::string relative = started.image.substr(0, started.image.find('.')) + "\\" + started.image;
  HANDLE process = nullptr;
  players.StartPlayer(relative, "--title \"" + started.title + "\"", &process, kStartMs);
  return process;
}

bool Ended(HANDLE process, DWORD waitMs) { return WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0; }

// Two double-byte characters of code page 936 with the same lead byte whose
// trail bytes differ only as an ASCII capital and small letter do.
bool TrailCasePair(std::string* upper, std::string* lower) {
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 'A'; trail <= 'Z'; ++trail) {
      char a[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char b[2] = {static_cast<char>(lead), static_cast<char>(trail + 0x20)};
      wchar_t wa = 0, wb = 0;
      if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, a, 2, &wa, 1) != 1) continue;
      if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, b, 2, &wb, 1) != 1) continue;
      if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, &wa, 1, &wb, 1) == CSTR_EQUAL) continue;
      *upper = std::string(a, 2);
      *lower = std::string(b, 2);
      return true;
    }
  }
  return false;
}

class TerminateProcessByNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProcessesNamed("foobar2000.exe").empty()) << "a foobar2000.exe runs already";
    ASSERT_EQ(nullptr, FindWindowA(nullptr, "foobar2000.exe")) << "a window foobar2000.exe exists already";
  }
};

struct TerminateCase {
  const char* name;
  std::vector<Started> started;
  const char* sought;
  bool result;
  // One letter per started process: x ended, . still running, 1 exactly one
  // of the processes so marked ended.
  const char* ended;
};

void RunTerminateCase(const TerminateCase& c) {
  SCOPED_TRACE(c.name);
  HelperCopies players;
  std::vector<HANDLE> processes;
  for (const Started& started : c.started) processes.push_back(StartPlayer(players, started));
  if (::testing::Test::HasFailure()) return;

  EXPECT_EQ(c.result, TerminateProcessByName(c.sought));

  std::vector<HANDLE> one;
  for (size_t i = 0; i < processes.size(); ++i) {
    if (c.ended[i] == 'x') {
      EXPECT_TRUE(Ended(processes[i], kEndMs)) << "process " << i << " runs on";
      DWORD code = 1;
      GetExitCodeProcess(processes[i], &code);
      EXPECT_EQ(0u, code) << "process " << i;
    } else if (c.ended[i] == '1') {
      one.push_back(processes[i]);
    }
  }
  if (!one.empty()) {
    DWORD first = WaitForMultipleObjects(static_cast<DWORD>(one.size()), one.data(), FALSE, kEndMs);
    EXPECT_LT(first - WAIT_OBJECT_0, one.size()) << "none of them ended";
    int endedCount = 0;
    Sleep(kWatchMs);
    for (HANDLE process : one) endedCount += Ended(process, 0);
    EXPECT_EQ(1, endedCount);
  }
  Sleep(kWatchMs);
  for (size_t i = 0; i < processes.size(); ++i) {
    if (c.ended[i] == '.') {
      EXPECT_FALSE(Ended(processes[i], 0)) << "process " << i << " was ended";
    }
  }
}

TEST_F(TerminateProcessByNameTest, EndsOneProcessOfTheName) {
  const Started player = {"foobar2000.exe", "fakeplayer"};
  const TerminateCase cases[] = {
      {"the image name in capitals", {{"FOOBAR2000.EXE", "fakeplayer"}}, "foobar2000.exe", true, "x"},
      {"two of the name: one ends", {player, player}, "foobar2000.exe", true, "11"},
      {"none of the name", {{"other.exe", "fakeplayer"}}, "foobar2000.exe", false, "."},
      {"an empty name", {player}, "", false, "."},
      {"a null name", {player}, nullptr, false, "."},
      {"the name is a prefix of the image name", {{"foobar2000.exe.exe", "fakeplayer"}}, "foobar2000.exe",
       false, "."},
      {"an unrelated program's window titled with the name", {{"notplayer.exe", "foobar2000.exe"}},
       "foobar2000.exe", false, "."},
      {"that window, and the player without such a window",
       {{"notplayer.exe", "foobar2000.exe"}, player}, "foobar2000.exe", true, ".x"},
      {"of two players, the one whose window has the name",
       {player, {"foobar2000.exe", "foobar2000.exe"}}, "foobar2000.exe", true, ".x"},
      {"a double-byte image name", {{"播放器.EXE", "fakeplayer"}}, "播放器.exe", true, "x"},
  };
  for (const TerminateCase& c : cases) RunTerminateCase(c);
}

// A double-byte character is compared as a whole: trail bytes that look like
// ASCII letters are not folded.
TEST_F(TerminateProcessByNameTest, ComparesDoubleByteCharactersWhole) {
  std::string upper, lower;
  ASSERT_TRUE(TrailCasePair(&upper, &lower));
  const std::string image = upper + "p.exe";
  const std::string otherTrail = lower + "p.exe";
  const std::string capitals = upper + "P.EXE";
  const TerminateCase cases[] = {
      {"trail bytes differing in ASCII case", {{image, "fakeplayer"}}, otherTrail.c_str(), false, "."},
      {"the same characters, the extension in capitals", {{image, "fakeplayer"}}, capitals.c_str(), true,
       "x"},
  };
  for (const TerminateCase& c : cases) RunTerminateCase(c);
}

// With a wait, the process is gone from the process list when the call returns.
TEST_F(TerminateProcessByNameTest, WaitsUntilTheProcessIsGone) {
  HelperCopies players;
  HANDLE process = StartPlayer(players, {"foobar2000.exe", "fakeplayer"});
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(TerminateProcessByName("foobar2000.exe", kEndMs));
  EXPECT_TRUE(Ended(process, 0));
  EXPECT_TRUE(ProcessesNamed("foobar2000.exe").empty());
  // Nothing left to end, waiting or not.
  EXPECT_FALSE(TerminateProcessByName("foobar2000.exe", kEndMs));
}

// The system's privilege steps on this process's own token: SeDebugPrivilege
// is enabled while the scope lives and afterwards is as it was before,
// disabled or enabled.
constexpr DWORD kNotHeld = 0xFFFFFFFF;
DWORD DebugPrivilegeState() {
  LUID debug = {};
  if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &debug)) return kNotHeld;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return kNotHeld;
  alignas(8) BYTE buffer[4096];
  DWORD size = 0;
  DWORD state = kNotHeld;
  if (GetTokenInformation(token, TokenPrivileges, buffer, sizeof buffer, &size)) {
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer);
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
      const LUID& luid = privileges->Privileges[i].Luid;
      if (luid.LowPart == debug.LowPart && luid.HighPart == debug.HighPart) {
        state = privileges->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED;
      }
    }
  }
  CloseHandle(token);
  return state;
}

bool SetDebugPrivilege(bool enabled) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
  TOKEN_PRIVILEGES wanted = {};
  wanted.PrivilegeCount = 1;
  wanted.Privileges[0].Attributes = enabled ? SE_PRIVILEGE_ENABLED : 0;
  bool done = LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &wanted.Privileges[0].Luid) &&
              AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr) &&
              GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return done;
}

TEST(SystemPrivilegeSteps, EnableTheDebugPrivilegeOnlyWhileTheScopeLives) {
  if (DebugPrivilegeState() == kNotHeld) GTEST_SKIP() << "this token does not hold SeDebugPrivilege";
  const DWORD enabled = SE_PRIVILEGE_ENABLED;
  for (bool before : {false, true}) {
    SCOPED_TRACE(before ? "enabled before" : "disabled before");
    ASSERT_TRUE(SetDebugPrivilege(before));
    ASSERT_EQ(DebugPrivilegeState(), before ? enabled : 0);
    {
      PrivilegeScope scope(&SystemPrivilegeSteps());
      EXPECT_EQ(DebugPrivilegeState(), enabled);
    }
    EXPECT_EQ(DebugPrivilegeState(), before ? enabled : 0);
    {
      PrivilegeScope none(nullptr);
      EXPECT_EQ(DebugPrivilegeState(), before ? enabled : 0);
    }
  }
  SetDebugPrivilege(false);
}

}  // namespace

// Which processes are the user's own: the session that the lookup reports
// must be the caller's. Another user's process may refuse the query.
namespace sessions {
BOOL WINAPI Lookup(DWORD processId, DWORD* session) {
  switch (processId) {
    case 100: *session = 1; return TRUE;
    case 200: *session = 2; return TRUE;
    case 300: *session = 0; return TRUE;
    default: SetLastError(ERROR_ACCESS_DENIED); return FALSE;
  }
}
}  // namespace sessions

TEST(ProcessInSession, OnlyASessionThatReadsAsTheCallersCounts) {
  struct Case {
    DWORD processId;
    DWORD session;
    bool inSession;
  } cases[] = {
      {100, 1, true},  {200, 1, false}, {300, 1, false}, {400, 1, false},
      {100, 0, false}, {300, 0, true},  {400, 0, false},  // refused is never session 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.processId << " in " << c.session);
    EXPECT_EQ(ProcessInSession(c.processId, c.session, sessions::Lookup), c.inSession);
  }
  EXPECT_TRUE(InThisSession(GetCurrentProcessId()));
}
