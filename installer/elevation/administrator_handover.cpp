#include "installer/elevation/administrator_handover.h"

#include "host/files/held_folders.h"
#include "host/process/process.h"
#include "host/process/process_list.h"
#include "host/process/program.h"
#include "host/ui/dialog.h"
#include "installer/elevation/folder_refusal.h"
#include "installer/elevation/write_probe.h"
#include "installer/installer_window.h"
#include "installer/player/player_folder.h"
#include "installer/player/player_restart.h"
#include "installer/player/player_shutdown.h"
#include "installer/program_state.h"

namespace {

constexpr uint32_t kFailureFlags = 0x10010;   // error icon, set foreground
constexpr uint32_t kDeclinedFlags = 0x10040;  // information icon, set foreground

}  // namespace

Elevation HandOverStartingPlayersAgain(const ElevationSteps& steps, HWND owner, TextRef folder,
                                       HandedWork work) {
  DWORD ids[kMaxPlayersAsked];
  NotePlayers(ids, ListProcessesNamed(kPlayerImage, InThisSession, ids, kMaxPlayersAsked));
  Elevation outcome = HandOverToElevatedCopy(steps, owner, folder, work);
  if (outcome == Elevation::kHandedOver) StartNotedPlayersAtExit();
  return outcome;
}

WriteRoute EnsureWritableOrHandOver(TextRef handed, HandedWork work, TextRef task, TextRef verb) {
  // The elevated copy never looks at per-user folders: its account may not
  // be the user's.
  bool perUser = !StartedAsElevatedCopy() && IsPerUserProfile(TargetDir);
  switch (DecideOnWriteError(FolderWriteError(TargetDir), perUser)) {
    case WriteAccess::kWritable:
      return WriteRoute::kWritable;
    case WriteAccess::kFails:
      return WriteRoute::kFails;
    case WriteAccess::kAskAdministrator:
      break;
  }
  if (StartedAsElevatedCopy()) return WriteRoute::kFails;
  {
    HeldPath held;
    held.Hold(TargetDir);
    EnsureSafeForAdministrator(held, nullptr, TargetDir);
  }
  Text needs = JoinText(task, "需要管理员权限才能修改foobar2000的配置文件夹");
  switch (HandOverStartingPlayersAgain(SystemElevationSteps(), MainWindow().window, handed, work)) {
    case Elevation::kHandedOver:
      return WriteRoute::kHandedOver;
    case Elevation::kDeclined:
      ShowMessage(JoinText(needs, "。您没有同意授权，配置没有任何改动。"), kDeclinedFlags, "温馨提示");
      break;
    case Elevation::kFailed:
      // Nothing has been touched yet: the player runs and the folder is as
      // it was. The user learns that it was the handing over that failed.
      ShowMessage(JoinText(needs, JoinText("，但以管理员权限启动的安装程序未能接手", verb,
                                           "。配置没有任何改动。")),
                  kFailureFlags, "抱歉");
      break;
  }
  ExitProgram(0);
}
