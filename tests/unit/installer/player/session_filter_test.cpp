// Only the user's own players count: the startup gate's search and the
// steps that end the player leave out a player of another session. Under
// Wine every process runs in one session, so the session lookup is replaced
// to make chosen players read as another session's.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/process/process.h"
#include "installer/player/player_folder.h"
#include "installer/player/running_player.h"
#include "support/helper_copies.h"
#include "support/processes.h"

namespace {

// The processes that read as another session's.
std::vector<DWORD> g_elsewhere;

BOOL WINAPI LookupWithSomeElsewhere(DWORD processId, DWORD* session) {
  if (!ProcessIdToSessionId(processId, session)) return FALSE;
  if (std::count(g_elsewhere.begin(), g_elsewhere.end(), processId)) *session += 1;
  return TRUE;
}

// Makes the processes read as another session's while it lives.
class InAnotherSession {
 public:
  explicit InAnotherSession(std::vector<DWORD> ids) {
    g_elsewhere = std::move(ids);
    replaced_ = ReplaceSessionLookupForTests(LookupWithSomeElsewhere);
  }
  ~InAnotherSession() {
    ReplaceSessionLookupForTests(replaced_);
    g_elsewhere.clear();
  }
  InAnotherSession(const InAnotherSession&) = delete;
  InAnotherSession& operator=(const InAnotherSession&) = delete;

 private:
  SessionLookup replaced_ = nullptr;
};

std::vector<DWORD> Sorted(std::vector<DWORD> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Two players: the first owns a window titled with the image name, which
// the end steps' search picks before the process list's order.
TEST(SessionFilter, PlayersOfAnotherSessionAreNeitherFoundNorListedNorPicked) {
  ASSERT_TRUE(ProcessesNamed(kPlayerImage).empty()) << "a player runs already";
  HelperCopies players;
  const DWORD titled = players.StartPlayer("one\\foobar2000.exe", "--title foobar2000.exe");
  const DWORD plain = players.StartPlayer("two\\FOOBAR2000.EXE", "--title fakeplayer");
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(titled, 0u);
  ASSERT_NE(plain, 0u);

  struct Case {
    const char* what;
    std::vector<DWORD> elsewhere;
    std::vector<DWORD> here;  // the players that count
    DWORD picked;             // by the end steps' search
  };
  const Case cases[] = {
      {"both in this session", {}, {titled, plain}, titled},
      {"the titled one in another", {titled}, {plain}, plain},
      {"the plain one in another", {plain}, {titled}, titled},
      {"both in another", {titled, plain}, {}, 0},
  };
  const ProcessEndSteps& steps = SystemProcessEndSteps();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InAnotherSession session(c.elsewhere);
    // The startup gate.
    EXPECT_EQ(PlayerRunsInThisSession(), !c.here.empty());
    const DWORD gateId = RunningPlayerId();
    if (c.here.empty()) {
      EXPECT_EQ(gateId, 0u);
    } else {
      EXPECT_EQ(std::count(c.here.begin(), c.here.end(), gateId), 1) << "the gate found " << gateId;
    }
    // The end steps.
    EXPECT_EQ(steps.find(kPlayerImage), c.picked);
    EXPECT_EQ(steps.anyRunning(kPlayerImage), !c.here.empty());
    DWORD ids[8] = {};
    const int count = steps.listRunning(kPlayerImage, ids, 8);
    EXPECT_EQ(Sorted(std::vector<DWORD>(ids, ids + count)), Sorted(c.here));
  }
}

}  // namespace
