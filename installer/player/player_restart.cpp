#include "installer/player/player_restart.h"

#include "host/process/desktop_start.h"
#include "host/process/process.h"
#include "host/process/process_list.h"
#include "host/process/program.h"
#include "host/text/path_chars.h"
#include "host/ui/dialog.h"
#include "installer/player/player_shutdown.h"
#include "installer/program_state.h"
#include "installer/retry.h"
#include "winutil/image_path.h"

namespace {

constexpr uint32_t kNotStartedFlags = 0x10040;  // information icon, set foreground
// How long a start through the desktop's shell has to show a process.
constexpr uint32_t kDesktopStartMs = 5000;

Text g_players[kMaxPlayersAsked];
int g_playerCount = 0;
// A player was noted whose path could not be read or carried: closed, it
// cannot be started again.
bool g_unnamedPlayer = false;
bool g_startAtExit = false;

bool RunsFrom(TextRef path) {
  DWORD ids[kMaxPlayersAsked];
  int count = ListProcessesNamed(path.p + LastBackslash(path) + 1, InThisSession, ids,
                                 kMaxPlayersAsked);
  for (int i = 0; i < count; ++i) {
    if (SameImageName(GetProcessImagePath(ids[i]), path)) return true;
  }
  return false;
}

// A player that only the user can start with the desktop's rights counts as
// not started: the box then says that it can be started by hand.
bool StartPlayer(TextRef path) {
  StartRoute route = ThisProcessStartRoute();
  if (route == StartRoute::kByHand) return false;
  if (route == StartRoute::kDirect) return StartDirectly(path);
  return StartedThroughDesktop(path, StartThroughDesktop, RunsFrom, kDesktopStartMs);
}

void TellNotStarted(TextRef path) {
  if (TextLength(path) == 0) {
    ShowMessage("安装程序关闭了Foobar2000播放器，但无法重新启动它。\r\n\r\n您可以手动启动它。",
                kNotStartedFlags, "温馨提示");
    return;
  }
  ShowMessageNamingPaths("安装程序未能重新启动Foobar2000播放器：\r\n\r\n", path,
                         "\r\n\r\n您可以手动启动它。", kNotStartedFlags, "温馨提示");
}

const PlayerStartSteps kSystemSteps = {RunsFrom, StartPlayer, TellNotStarted};

void StartPlayersAtExit() { StartNotedPlayers(kSystemSteps); }

}  // namespace

void NotePlayers(const DWORD* ids, int count) {
  if (StartedAsElevatedCopy()) return;
  for (int i = 0; i < count && g_playerCount < kMaxPlayersAsked; ++i) {
    Text path = GetProcessImagePath(ids[i]);
    bool noted = path.IsEmpty();
    if (noted) g_unnamedPlayer = true;
    for (int j = 0; j < g_playerCount && !noted; ++j) noted = SameImageName(g_players[j], path);
    if (!noted) g_players[g_playerCount++] = path;
  }
}

void StartNotedPlayersAtExit() {
  g_startAtExit = true;
  RegisterExitHook(StartPlayersAtExit);
}

void StartNoNotedPlayer() { g_startAtExit = false; }

const PlayerStartSteps& SystemPlayerStartSteps() { return kSystemSteps; }

bool StartedThroughDesktop(TextRef path, bool (*start)(TextRef), bool (*runs)(TextRef),
                           uint32_t waitMs) {
  return start(path) && RetryBudget(waitMs).Run([&] { return runs(path); });
}

void StartNotedPlayers(const PlayerStartSteps& steps) {
  for (int i = 0; i < g_playerCount; ++i) {
    if (g_startAtExit && !steps.runs(g_players[i]) && !steps.start(g_players[i])) {
      steps.tellNotStarted(g_players[i]);
    }
    g_players[i].Release();
  }
  if (g_startAtExit && g_unnamedPlayer) steps.tellNotStarted(Text());
  g_unnamedPlayer = false;
  g_playerCount = 0;
  g_startAtExit = false;
}
