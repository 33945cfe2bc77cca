#include "installer/install_scheme.h"

#include "host/dialog.h"
#include "host/file_tree.h"
#include "host/file_calls.h"
#include "host/held_folders.h"
#include "host/program.h"
#include "host/path_levels.h"
#include "host/shell_folders.h"
#include "host/zip/zip_verify.h"
#include "installer/configuration_backup.h"
#include "installer/elevated_folder.h"
#include "installer/elevation_handoff.h"
#include "installer/folder_refusal.h"
#include "installer/hotkey_check.h"
#include "installer/installer_window.h"
#include "installer/player_restart.h"
#include "installer/player_shutdown.h"
#include "installer/program_state.h"
#include "installer/variant.h"
#include "installer/write_probe.h"

namespace {

constexpr uint32_t kFailureFlags = 0x10010;  // error icon, set foreground
constexpr uint32_t kSuccessFlags = 0x10040;  // information icon, set foreground
constexpr uint32_t kNoticeFlags = 0x10030;   // warning icon, set foreground
constexpr uint32_t kDeclinedFlags = 0x10040;  // information icon, set foreground

// Aside folders of an earlier run that were left where they are: the user
// learns where each one is and how to bring it back, once the installation
// is over either way.
void TellAboutEarlierAsides(const Text& earlier) {
  if (earlier.IsEmpty()) return;
  ShowMessageNamingPaths(
      "在foobar2000的配置文件夹旁边，有以前安装时留下的配置，本次安装不会改动它。它完整地保存在以下文件夹中：\r\n\r\n",
      earlier,
      "\r\n\r\n如需恢复这份配置，请关闭Foobar2000播放器，删除旁边的configuration文件夹，"
      "再把上面的文件夹改名为configuration。",
      kNoticeFlags, "重要提示，请一定看完。");
}

// The new configuration folder, held as itself from before anything is
// written into it until the files are in; let go before anything removes it.
HANDLE g_newConfiguration = INVALID_HANDLE_VALUE;

void LetGoOfNewConfiguration() {
  if (g_newConfiguration != INVALID_HANDLE_VALUE) CloseHandle(g_newConfiguration);
  g_newConfiguration = INVALID_HANDLE_VALUE;
}

// The failure message, after everything has been put back that could be.
// An original folder that could not be moved back is still whole where it
// was set aside; the user is told where, since nothing else will.
[[noreturn]] void ReportFailure(ConfigurationBackup& backup) {
  LetGoOfNewConfiguration();
  Text unrestored = backup.Restore();
  // A folder below the target that the elevated copy refused is named.
  FolderVerdict verdict;
  const Text& refused = FolderRefusedBelowTarget(&verdict);
  if (!refused.IsEmpty()) {
    ShowFolderRefusal(RefusalOfVerdict(verdict), refused);
  } else {
    ShowMessage("热键安装失败，请联系开发者解决，对此错误为您带来的困惑，在此真心的像您表示歉意。",
                kFailureFlags, "抱歉");
  }
  if (!unrestored.IsEmpty()) {
    ShowMessageNamingPaths(
        "您原来的foobar2000配置没有丢失，但未能放回原处。它完整地保存在以下文件夹中：\r\n\r\n",
        unrestored,
        "\r\n\r\n请关闭Foobar2000播放器，删除旁边的configuration文件夹，"
        "再把上面的文件夹改名为configuration，即可恢复原来的配置。",
        kNoticeFlags, "重要提示，请一定看完。");
  }
  TellAboutEarlierAsides(backup.EarlierAsides());
  ExitProgram(0);
}

// The player's profile in the user's own folder, which never needs an
// administrator.
bool TargetIsPerUser() {
  Text perUser = JoinText(GetSpecialFolder(kFolderAppData), "foobar2000");
  return CompareText(ToLowerText(perUser), ToLowerText(TargetDir)) == 0;
}

// Administrator rights are used only on a folder that no other account can
// move or change meanwhile (installer/folder_policy.h). The elevated copy
// judges the levels it has held since its check, trusting its own account;
// the installer that would ask for consent judges them before it asks,
// trusting only the system's accounts. Returns only when they are safe.
void EnsureSafeForAdministrator(const HeldPath& held, PSID self) {
  if (held.Count() == 0) RefuseFolder(RefusalOfHold(held.Refusal()), TargetDir);
  FolderVerdict verdict = JudgeHeldFolder(held, SystemFolderHoldSteps(), self);
  if (verdict != FolderVerdict::kAccepted) RefuseFolder(RefusalOfVerdict(verdict), TargetDir);
}

// A target folder that only an administrator may write is handed to an
// elevated copy of the installer, once. Returns only when the folder can be
// written.
void EnsureTargetWritable(ConfigurationBackup& backup) {
  // The elevated copy never looks at per-user folders: its account may not
  // be the user's.
  bool perUser = !StartedAsElevatedCopy() && TargetIsPerUser();
  switch (DecideOnWriteError(FolderWriteError(TargetDir), perUser)) {
    case WriteAccess::kWritable:
      return;
    case WriteAccess::kFails:
      ReportFailure(backup);
    case WriteAccess::kAskAdministrator:
      break;
  }
  if (StartedAsElevatedCopy()) ReportFailure(backup);
  {
    HeldPath held;
    held.Hold(TargetDir);
    EnsureSafeForAdministrator(held, nullptr);
  }
  switch (HandOverStartingPlayersAgain(SystemElevationSteps(), MainWindow().window, TargetDir)) {
    case Elevation::kHandedOver:
      ExitProgram(0);
    case Elevation::kDeclined:
      ShowMessage("安装需要管理员权限才能修改foobar2000的配置文件夹。您没有同意授权，"
                  "配置没有任何改动。",
                  kDeclinedFlags, "温馨提示");
      ExitProgram(0);
    case Elevation::kFailed:
      // Nothing has been touched yet: the player runs and the folder is as
      // it was. The user learns that it was the handing over that failed.
      ShowMessage("安装需要管理员权限才能修改foobar2000的配置文件夹，但以管理员权限启动的"
                  "安装程序未能接手安装。配置没有任何改动。",
                  kFailureFlags, "抱歉");
      ExitProgram(0);
  }
  ReportFailure(backup);
}

// Where the replaced configuration is kept, and how to go back to it.
void TellWhereTheOldConfigurationIs(const Text& kept) {
  if (kept.IsEmpty()) return;
  ShowMessageNamingPaths(
      "您原来的foobar2000配置已完整保存在以下文件夹中：\r\n\r\n", kept,
      "\r\n\r\n如果想恢复原来的配置，请关闭Foobar2000播放器，删除旁边的configuration文件夹，"
      "再把上面的文件夹改名为configuration即可。以前的配置最多保留最近的3份"
      "（文件夹名以configuration.before-开头），更早的会被自动删除。",
      kSuccessFlags, "温馨提示");
}

}  // namespace

void InstallScheme() {
  ConfigurationBackup backup;
  if (TargetDir.IsEmpty()) ReportFailure(backup);
  Text targetConfiguration = JoinText(TargetDir, "\\configuration");
  if (StartedAsElevatedCopy()) {
    EnsureSafeForAdministrator(HeldTarget(), OwnAccount());
    // Every folder below is judged as it is held; those of the old
    // configuration, which every step may walk, before anything changes.
    JudgeEveryFolderBelowTarget();
    if (PathExists(targetConfiguration) && !HoldEachFolderOfTree(targetConfiguration)) {
      FolderVerdict verdict;
      const Text& refused = FolderRefusedBelowTarget(&verdict);
      if (!refused.IsEmpty()) RefuseFolder(RefusalOfVerdict(verdict), refused);
      RefuseFolder(FolderRefusal::kUnreadable, targetConfiguration);
    }
  }
  // A damaged download or a spoiled resource stops here: the player keeps
  // running and nothing is touched.
  if (!VariantPayloadIsIntact()) ReportFailure(backup);
  // A per-user profile that the player has not made yet is made, as the
  // player would make it.
  if (!PathExists(TargetDir)) CreateDirectoryChain(TargetDir);
  EnsureTargetWritable(backup);
  // No folder is touched while a player runs: it would write its old
  // settings back when it exits. The players are asked to close first, so
  // that they save what they hold; the window answers while they do.
  if (!EndPlayer(SystemProcessEndSteps())) ReportFailure(backup);

  // The old folder is set aside, not deleted, until the new one is in place.
  // Only the folder the player reads is touched: another configuration
  // folder (a per-user leftover beside a portable player) is not its.
  if (!backup.SetAside(targetConfiguration)) ReportFailure(backup);
  // The files go into a folder that is itself, held so until they are in:
  // a link put in its place is refused, never written through. The folder
  // the set-aside made stays held without a gap.
  g_newConfiguration = backup.TakeMadeFolder();
  if (g_newConfiguration == INVALID_HANDLE_VALUE) {
    CreateDirectory936(targetConfiguration.Str());
    g_newConfiguration = HoldFolderItself(targetConfiguration);
  }
  if (g_newConfiguration == INVALID_HANDLE_VALUE) ReportFailure(backup);

  // The archive is read from the executable's own image, the bytes whose
  // digest was checked: a file in the temporary folder could be changed by
  // any program of the user between the check and the extraction, and an
  // elevated copy would then install what that program put there.
  // The extraction answers 1 only when it wrote every entry whole and
  // matching its CRC-32; the files are then read back from the disk, so
  // that the outcome does not rest on the extraction's reading alone.
  ByteView payload = VariantPayload();
  if (MainWindow().zip压缩.ExtractZip(payload, TargetDir) != 1 ||
      !ExtractedFilesMatch(payload, TargetDir)) {
    ReportFailure(backup);
  }
  LetGoOfNewConfiguration();
  // Every new file is on the disk (the extraction flushes each one); only
  // now is the old configuration renamed to the name that keeps it.
  SYSTEMTIME now;
  GetLocalTime(&now);
  Text kept = backup.Keep(SchemeName, now);
  // Checked before any box: a player that the user starts while they show
  // would hold the scheme's own combinations.
  Text heldHotkeys = HeldHotkeys(VariantHotkeys(), HotkeyIsFree);
  // Nothing waits for the user between the first change and the last: the
  // earlier run's folders are named once everything is done.
  TellAboutEarlierAsides(backup.EarlierAsides());

  Text success = JoinText("恭喜！", SchemeName,
                          "foobar2000配置 安装成功。请尽情体验更加好用的Foobar2000媒体播放器吧。");
  ShowMessage(success, kSuccessFlags, "恭喜");
  TellAboutHeldHotkeys(heldHotkeys);
  TellWhereTheOldConfigurationIs(kept);
  ShowMessage(
      "在您启动Foobar2000播放器过程中可能会弹出安全模式运行的提示，请注意、一定要选择正常启动"
      "Foobar2000播放器，并把下一次不再显示这个对话框 - "
      "每次按正常运行复选框选中。这样下次在Foobar崩溃时就不会在弹出这个提示了。",
      kNoticeFlags, "重要提示，请一定看完。");
  ExitProgram(0);
}
