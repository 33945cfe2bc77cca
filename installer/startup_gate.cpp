#include "installer/startup_gate.h"

#include <windows.h>

#include "host/files/shell_folders.h"
#include "host/process/privilege.h"
#include "host/process/program.h"
#include "host/text/wide_text.h"
#include "host/ui/dialog.h"
#include "installer/elevation/elevated_folder.h"
#include "installer/elevation/elevation_handoff.h"
#include "installer/elevation/folder_refusal.h"
#include "installer/installer_window.h"
#include "installer/player/player_folder.h"
#include "installer/player/running_player.h"
#include "installer/program_state.h"
#include "installer/undo/restore_configuration.h"
#include "installer/variant.h"
#include "winutil/image_path.h"
#include "winutil/single_instance.h"

namespace {

constexpr uint32_t kRefusalFlags = 0x10040;  // information icon, set foreground
constexpr uint32_t kFailureFlags = 0x10010;  // error icon, set foreground

[[noreturn]] void RefuseWithoutPlayer() {
  ShowMessage("您好，此安装程序需要您先启动Foobar2000媒体播放器后才可运行。"
              "请先启动Foobar2000播放器后在运行本安装向导。",
              kRefusalFlags, "温馨提示");
  ExitProgram(0);
}

// A player of the 2.x series keeps its profile elsewhere and in another
// form: installing a 1.x configuration folder would change nothing it reads.
[[noreturn]] void RefuseUnsupportedSeries() {
  ShowMessage("您好，本安装程序中的热键配置只适用于Foobar2000 1.x版本，"
              "而您正在运行的Foobar2000是2.0或更高的版本。"
              "安装程序没有做任何改动，您的播放器和配置都保持原样。",
              kRefusalFlags, "温馨提示");
  ExitProgram(0);
}

// A folder whose name holds a character that code page 936 lacks, and that
// Windows gives no short name for (a volume without 8.3 names): the program
// cannot name anything in it. The user learns which folder, and what to do.
[[noreturn]] void RefuseUncarriedFolder(const WideString& folder) {
  ShowMessageNamingPath(
      "安装程序无法使用以下文件夹，因为它的名称中含有安装程序不支持的字符，"
      "而Windows也没有为它提供短文件名：\r\n\r\n",
      folder.Str(),
      "\r\n\r\n请给这个文件夹改一个不含这类字符的名称，或者把Foobar2000播放器移到"
      "名称中没有这类字符的文件夹中，然后再运行本安装程序。配置没有任何改动。",
      kFailureFlags, "抱歉");
  ExitProgram(0);
}

// The path of the running player's executable in this session. Anything
// that is not plainly that player (it ended meanwhile, its path could not
// be read) refuses, rather than installing somewhere else.
Text RunningPlayerImagePath() {
  DWORD id = RunningPlayerId();
  if (id == 0) RefuseWithoutPlayer();
  WideString uncarried;
  Text path = GetProcessImagePath(id, &uncarried);
  if (path.IsEmpty() && uncarried.Length() > 0) RefuseUncarriedFolder(uncarried);
  if (PlayerFolderFromImagePath(path).IsEmpty()) RefuseWithoutPlayer();
  return path;
}

// The per-user application-data folder, for a player with user profiles.
Text AppDataFolder() {
  WideString uncarried;
  Text folder = GetSpecialFolder(kFolderAppData, &uncarried);
  if (folder.IsEmpty() && uncarried.Length() > 0) RefuseUncarriedFolder(uncarried);
  return folder;
}

}  // namespace

void OnWindowCreated() {
  ReleaseText(SchemeName);
  SchemeName = VariantSchemeName();
  Text caption = JoinText(SchemeName, "-foobar2000配置安装程序");
  SetWindowTextW(MainWindow().window, WideText(caption).Str());

  Text instanceName("foobar2000_配置安装器");
  const wchar_t* commandLine = GetCommandLineW();
  Text arguments = TextFromWide(commandLine);
  Handoff handoff = HandoffFromCommandLine(arguments.Str());
  if (!handoff.token.IsEmpty()) {
    // A copy that cannot take the work over ends quietly: the installer that
    // started it tells the user, and no second message contradicts it.
    if (!TakeOverFromStarter(SystemTakeOverSteps(), instanceName, handoff.token)) ExitProgram(0);
    MarkStartedAsElevatedCopy();
    // The folder handed over arrives in UTF-16 as the starter gave it, and
    // is carried as every path from Windows.
    WideString uncarried;
    handoff.folder = HandedFolderFromCommandLine(commandLine, &uncarried);
    if (handoff.folder.IsEmpty() && uncarried.Length() > 0) RefuseUncarriedFolder(uncarried);
  }
  if (!StartedAsElevatedCopy()) {
    Text message = JoinText("您已运行", SchemeName, "foobar2000配置安装器，请勿重复运行。");
    EnsureSingleInstance(&instanceName, true, &message, 0, true);
  }

  // The restorer that Windows' list of installed programs runs, and the
  // elevated copy it hands its work to: no player needs to run, and the
  // kept folder named is all they work on.
  if (StartedAsElevatedCopy() && handoff.work == HandedWork::kRestore) {
    RestoreKeptConfiguration(handoff.folder);
  }
  if (!StartedAsElevatedCopy() && IsRestoreCommandLine(arguments.Str())) {
    // Only the entry's command as written; a line with more or less in it
    // restores nothing (the restore refuses an empty folder).
    Text kept;
    if (IsWholeRestoreCommandLine(arguments.Str())) {
      WideString uncarried;
      kept = HandedFolderFromCommandLine(commandLine, &uncarried);
      if (kept.IsEmpty() && uncarried.Length() > 0) RefuseUncarriedFolder(uncarried);
    }
    RestoreKeptConfiguration(kept);
  }

  Text imagePath;
  {
    // The elevated copy may run as another account: the user's player is
    // out of its reach without the privilege (host/process/privilege.h).
    PrivilegeScope players(StartedAsElevatedCopy() ? &SystemPrivilegeSteps() : nullptr);
    if (!PlayerRunsInThisSession()) RefuseWithoutPlayer();
    // The target is where the running player reads its configuration; a
    // per-user folder that it does not use is left alone.
    imagePath = RunningPlayerImagePath();
  }
  if (IsUnsupportedPlayerSeries(imagePath)) RefuseUnsupportedSeries();
  Text playerFolder = PlayerFolderFromImagePath(imagePath);
  Text target;
  if (StartedAsElevatedCopy()) {
    // Only the folder its starter chose, and only when it is the running
    // player's own; never a folder of this (maybe another) account.
    // A folder that is refused is named, with why: a level that could not
    // be held as itself, or not the running player's own.
    if (!IsHandedFolderAcceptable(handoff.folder, playerFolder, HeldTarget())) {
      HoldRefusal why = HeldTarget().Refusal();
      RefuseFolder(why == HoldRefusal::kNone ? FolderRefusal::kNotThePlayers : RefusalOfHold(why),
                   handoff.folder);
    }
    target = handoff.folder;
  } else {
    target = ProfileFolderOf(playerFolder, UsesUserProfiles(playerFolder) ? AppDataFolder() : Text());
  }
  ReleaseText(TargetDir);
  TargetDir = static_cast<Text&&>(target);
}
