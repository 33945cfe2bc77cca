#include "installer/install_scheme.h"

#include "host/dialog.h"
#include "host/files.h"
#include "host/program.h"
#include "host/shell_folders.h"
#include "host/zip_verify.h"
#include "installer/configuration_backup.h"
#include "installer/elevation.h"
#include "installer/main_window.h"
#include "installer/player_shutdown.h"
#include "installer/program.h"
#include "installer/startup_gate.h"
#include "installer/variant.h"

namespace {

constexpr uint32_t kFailureFlags = 0x10010;  // error icon, set foreground
constexpr uint32_t kSuccessFlags = 0x10040;  // information icon, set foreground
constexpr uint32_t kNoticeFlags = 0x10030;   // warning icon, set foreground
constexpr uint32_t kDeclinedFlags = 0x10040;  // information icon, set foreground

// The failure message, after everything has been put back that could be.
// An original folder that could not be moved back is still whole where it
// was set aside; the user is told where, since nothing else will.
[[noreturn]] void ReportFailure(ConfigurationBackup& backup) {
  Text unrestored = backup.Restore();
  ShowMessage("热键安装失败，请联系开发者解决，对此错误为您带来的困惑，在此真心的像您表示歉意。",
              kFailureFlags, "抱歉");
  if (!unrestored.IsEmpty()) {
    Text where = JoinText(
        "您原来的foobar2000配置没有丢失，但未能放回原处。它完整地保存在以下文件夹中：\r\n\r\n",
        unrestored,
        "\r\n\r\n请关闭Foobar2000播放器，删除旁边的configuration文件夹，"
        "再把上面的文件夹改名为configuration，即可恢复原来的配置。");
    ShowMessage(where, kNoticeFlags, "重要提示，请一定看完。");
  }
  ExitProgram(0);
}

// A target folder that this process cannot write is handed to an elevated
// copy of the installer, once. Returns only when the folder can be written.
void EnsureTargetWritable(ConfigurationBackup& backup) {
  if (CanWriteFolder(TargetDir)) return;
  if (StartedAsElevatedCopy()) ReportFailure(backup);
  switch (HandOverToElevatedCopy(SystemElevationSteps(), MainWindow().window)) {
    case Elevation::kHandedOver:
      ExitProgram(0);
    case Elevation::kDeclined:
      ShowMessage("安装需要管理员权限才能修改foobar2000的配置文件夹。您没有同意授权，"
                  "配置没有任何改动。",
                  kDeclinedFlags, "温馨提示");
      ExitProgram(0);
    case Elevation::kFailed:
      break;
  }
  ReportFailure(backup);
}

Text TemporaryArchivePath() { return JoinText(GetSpecialFolder(kFolderTemp), "configuration.zip"); }

}  // namespace

void InstallScheme() {
  BeginInstalling();
  ConfigurationBackup backup;
  if (TargetDir.IsEmpty()) ReportFailure(backup);
  // A damaged download or a spoiled resource stops here: the player keeps
  // running and nothing is touched.
  if (!VariantPayloadIsIntact()) ReportFailure(backup);
  EnsureTargetWritable(backup);
  // No folder is touched while a player runs: it would write its old
  // settings back when it exits. The players are asked to close first, so
  // that they save what they hold; the window answers while they do.
  if (!EndPlayer(SystemProcessEndSteps())) ReportFailure(backup);

  // The old folders are set aside, not deleted, until the new one is in place.
  Text targetConfiguration = JoinText(TargetDir, "\\configuration");
  if (!backup.SetAside(targetConfiguration)) ReportFailure(backup);
  Text perUserConfiguration =
      JoinText(GetSpecialFolder(kFolderAppData), "foobar2000\\configuration");
  if (!backup.SetAside(perUserConfiguration)) ReportFailure(backup);

  // A stale archive of an earlier run must never be what gets extracted.
  if (!WriteBytesToFile(TemporaryArchivePath(), {VariantPayload()})) ReportFailure(backup);
  // The extraction's 1 only says that its walk ended; the files on disk
  // decide whether the whole archive arrived intact.
  if (MainWindow().zip压缩.ExtractZip(TemporaryArchivePath(), TargetDir) != 1 ||
      !ExtractedFilesMatch(TemporaryArchivePath(), TargetDir)) {
    ReportFailure(backup);
  }
  backup.Discard();
  DeleteFileAt(TemporaryArchivePath());

  Text success = JoinText("恭喜！", SchemeName,
                          "foobar2000配置 安装成功。请尽情体验更加好用的Foobar2000媒体播放器吧。");
  ShowMessage(success, kSuccessFlags, "恭喜");
  ShowMessage(
      "在您启动Foobar2000播放器过程中可能会弹出安全模式运行的提示，请注意、一定要选择正常启动"
      "Foobar2000播放器，并把下一次不再显示这个对话框 - "
      "每次按正常运行复选框选中。这样下次在Foobar崩溃时就不会在弹出这个提示了。",
      kNoticeFlags, "重要提示，请一定看完。");
  ExitProgram(0);
}
