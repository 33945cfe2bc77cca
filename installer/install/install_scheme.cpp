#include "installer/install/install_scheme.h"

#include "host/files/file_calls.h"
#include "host/files/file_tree.h"
#include "host/files/path_levels.h"
#include "host/files/shell_folders.h"
#include "host/process/program.h"
#include "host/text/path_chars.h"
#include "host/ui/dialog.h"
#include "host/zip/zip_verify.h"
#include "installer/elevation/administrator_handover.h"
#include "installer/elevation/elevated_folder.h"
#include "installer/elevation/folder_refusal.h"
#include "installer/install/configuration_backup.h"
#include "installer/install/hotkey_check.h"
#include "installer/installer_window.h"
#include "installer/player/player_folder.h"
#include "installer/player/player_shutdown.h"
#include "installer/program_state.h"
#include "installer/undo/kept_configuration.h"
#include "installer/undo/restorer.h"
#include "installer/undo/uninstall_entry.h"
#include "installer/variant.h"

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

// Without the entry in the list of installed programs, the way back is a
// rename.
constexpr char kNoUndo[] = "未能在Windows的已安装程序列表中登记一步恢复。";
constexpr char kBackByHand[] =
    "如果想恢复原来的配置，请关闭Foobar2000播放器，删除旁边的configuration文件夹，"
    "再把上面的文件夹改名为configuration即可。";

// The size of the files that a pattern lists.
uint64_t SizeOfFiles(TextRef pattern) {
  uint64_t bytes = 0;
  WIN32_FIND_DATAA found = {};
  HANDLE search = FindFirstFile936(pattern.p, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      bytes += (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    }
  } while (FindNextFile936(search, &found));
  FindClose(search);
  return bytes;
}

// The entry in Windows' list of installed programs that undoes this install,
// and the restorer that it runs. Only with the desktop user's own rights:
// the entry is that user's, and an elevated copy may run as another account
// (its starter registers it once the copy has ended). The entry of an
// earlier install into the folder goes either way: it describes what is no
// longer installed. False when there is none now.
bool RegisterUndo(const Text& kept, const SYSTEMTIME& now) {
  if (StartedAsElevatedCopy()) return false;
  // No key (no digest could be made): nothing is registered, and the box
  // gives the way back by hand.
  Text key = UninstallKeyName(TargetDir);
  if (KeptStampOf(kept, nullptr) && MakeRestorer(key)) {
    UninstallFacts facts;
    facts.key = key;
    facts.scheme = SchemeName;
    facts.target = TargetDir;
    facts.kept = kept;
    facts.restorer = RestorerPathFor(key);
    facts.installed = now;
    // What the install added: the new configuration's files and the restorer.
    uint64_t bytes =
        SizeOfFiles(JoinPath(TargetDir, "configuration\\*")) + SizeOfFiles(facts.restorer);
    facts.sizeKb = static_cast<uint32_t>((bytes + 1023) / 1024);
    // It replaces the folder's earlier entry; a failed one leaves none.
    if (RegisterUninstallEntry(facts)) return true;
  } else {
    RemoveUninstallEntry(key);
  }
  // No entry runs the earlier restorer any more.
  RemoveRestorerFor(key);
  return false;
}

// What the folders looked like before the elevated copy took the install
// over, so that its starter can tell afterwards what the copy did.
struct BeforeHandover {
  Text keptNames;          // KeptFolderNames
  bool hadConfiguration;   // a configuration folder was there
};

// The elevated copy kept the replaced configuration; the entry that undoes
// that is the desktop user's, made here once the copy has ended. The copy's
// box said that the list can undo it: when the entry cannot be made, the
// user learns so, and how to go back by hand. A copy that replaced nothing
// (there was no configuration, and there is one now) leaves no entry, as a
// normal run does; a copy that kept nothing of a configuration that was
// there changed nothing that the earlier entry describes.
void RegisterUndoOfElevatedCopy(const BeforeHandover& before) {
  Text configuration = JoinPath(TargetDir, "configuration");
  Text kept = KeptFolderMadeSince(configuration, SchemeName, before.keptNames);
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (kept.IsEmpty()) {
    if (!before.hadConfiguration && PathExists(configuration)) RegisterUndo(kept, now);
    return;
  }
  if (RegisterUndo(kept, now)) return;
  ShowMessageNamingPaths(JoinText(kNoUndo, "您原来的foobar2000配置完整保存在以下文件夹中：\r\n\r\n"),
                         kept, JoinText("\r\n\r\n", kBackByHand), kNoticeFlags, "温馨提示");
}

// A target folder that only an administrator may write is handed to an
// elevated copy of the installer, once. Returns only when the folder can be
// written.
void EnsureTargetWritable(ConfigurationBackup& backup) {
  Text configuration = JoinPath(TargetDir, "configuration");
  BeforeHandover before = {KeptFolderNames(configuration), PathExists(configuration)};
  switch (EnsureWritableOrHandOver(TargetDir, HandedWork::kInstall, "安装", "安装")) {
    case WriteRoute::kWritable:
      return;
    case WriteRoute::kFails:
      break;
    case WriteRoute::kHandedOver:
      RegisterUndoOfElevatedCopy(before);
      ExitProgram(0);
  }
  ReportFailure(backup);
}

// One box after the success message: where the replaced configuration is
// kept and how to go back to it, and the scheme's hotkeys that another
// program holds. None when there is neither.
void TellWhatWasKept(const Text& kept, bool undoRegistered, const Text& heldHotkeys) {
  if (kept.IsEmpty() && heldHotkeys.IsEmpty()) return;
  WideString message;
  if (!kept.IsEmpty()) {
    MessageNamingPaths(message, "您原来的foobar2000配置已完整保存在以下文件夹中：\r\n\r\n", kept,
                       "\r\n\r\n");
    if (undoRegistered) {
      message.AppendText(JoinText(
          "如果想恢复原来的配置，请在Windows的“程序和功能”（或“设置”→“应用”）中卸载“",
          JoinText(SchemeName, " foobar2000配置"),
          "”，即可一步恢复；也可以手动恢复：关闭Foobar2000播放器，删除旁边的configuration文件夹，"
          "再把上面的文件夹改名为configuration。"));
    } else {
      message.AppendText(JoinText(kNoUndo, kBackByHand));
    }
    message.AppendText("以前的配置最多保留最近的3份（文件夹名以configuration.before-开头），"
                       "更早的会被自动删除。");
  }
  if (!heldHotkeys.IsEmpty()) {
    if (!kept.IsEmpty()) message.AppendText("\r\n\r\n");
    message.AppendText(HeldHotkeysMessage(heldHotkeys));
  }
  ShowWideMessage(message.Str(), kSuccessFlags, "温馨提示");
}

}  // namespace

void InstallScheme() {
  ConfigurationBackup backup;
  if (TargetDir.IsEmpty()) ReportFailure(backup);
  Text targetConfiguration = JoinText(TargetDir, "\\configuration");
  if (StartedAsElevatedCopy()) {
    EnsureSafeForAdministrator(HeldTarget(), OwnAccount(), TargetDir);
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
  // The elevated copy's starter registers the entry once the copy has ended.
  bool undoRegistered = StartedAsElevatedCopy() ? KeptStampOf(kept, nullptr) : RegisterUndo(kept, now);
  // Checked before any box: a player that the user starts while they show
  // would hold the scheme's own combinations.
  Text heldHotkeys = HeldHotkeys(VariantHotkeys(), HotkeyIsFree);
  // Nothing waits for the user between the first change and the last: the
  // earlier run's folders are named once everything is done.
  TellAboutEarlierAsides(backup.EarlierAsides());

  Text success = JoinText("恭喜！", SchemeName,
                          "foobar2000配置 安装成功。请尽情体验更加好用的Foobar2000媒体播放器吧。");
  ShowMessage(success, kSuccessFlags, "恭喜");
  TellWhatWasKept(kept, undoRegistered, heldHotkeys);
  ShowMessage(
      "在您启动Foobar2000播放器过程中可能会弹出安全模式运行的提示，请注意、一定要选择正常启动"
      "Foobar2000播放器，并把下一次不再显示这个对话框 - "
      "每次按正常运行复选框选中。这样下次在Foobar崩溃时就不会在弹出这个提示了。",
      kNoticeFlags, "重要提示，请一定看完。");
  ExitProgram(0);
}
