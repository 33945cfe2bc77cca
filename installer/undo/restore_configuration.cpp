#include "installer/undo/restore_configuration.h"

#include <windows.h>

#include "host/files/entry_identity.h"
#include "host/files/file_tree.h"
#include "host/files/links.h"
#include "host/files/path_levels.h"
#include "host/files/shell_folders.h"
#include "host/process/program.h"
#include "host/text/path_chars.h"
#include "host/text/wide_text.h"
#include "host/ui/dialog.h"
#include "installer/elevation/administrator_handover.h"
#include "installer/elevation/elevated_folder.h"
#include "installer/elevation/elevation_handoff.h"
#include "installer/elevation/folder_refusal.h"
#include "installer/installer_window.h"
#include "installer/player/player_folder.h"
#include "installer/player/player_restart.h"
#include "installer/player/player_shutdown.h"
#include "installer/program_state.h"
#include "installer/retry.h"
#include "installer/undo/kept_configuration.h"
#include "installer/undo/restorer.h"
#include "installer/undo/uninstall_entry.h"
#include "winutil/image_path.h"

namespace {

constexpr char kSwitch[] = "--restore \"";
constexpr uint32_t kQuestionFlags = 0x10024;  // yes and no, question icon, set foreground
constexpr uint32_t kDoneFlags = 0x10040;      // information icon, set foreground
constexpr uint32_t kFailureFlags = 0x10010;   // error icon, set foreground
constexpr uint32_t kRetryBudgetMs = 3000;
// The name part of the folder that keeps the configuration a restore replaced.
constexpr char kRestoreName[] = "restore";
constexpr char kNotKeptFolder[] = "这不是安装程序保存的配置文件夹。配置没有任何改动。";

// A player of the profile folder (TargetDir): one whose profile is that folder, or one
// whose path cannot be read, which might be.
bool IsPlayerOfTarget(DWORD id) {
  Text folder = PlayerFolderFromImagePath(GetProcessImagePath(id));
  if (folder.IsEmpty()) return true;
  Text appData = UsesUserProfiles(folder) ? GetSpecialFolder(kFolderAppData) : Text();
  Text profile = ProfileFolderOf(folder, appData);
  return SamePath(profile, TargetDir);
}

int ListPlayersOfTarget(const char* image, DWORD* ids, int capacity) {
  DWORD all[kMaxPlayersAsked];
  int listed = SystemProcessEndSteps().listRunning(image, all, kMaxPlayersAsked);
  int count = 0;
  for (int i = 0; i < listed && count < capacity; ++i) {
    if (IsPlayerOfTarget(all[i])) ids[count++] = all[i];
  }
  return count;
}

DWORD FindPlayerOfTarget(const char* image) {
  DWORD id = 0;
  return ListPlayersOfTarget(image, &id, 1) ? id : 0;
}

bool AnyPlayerOfTarget(const char* image) { return FindPlayerOfTarget(image) != 0; }

// The steps of ending a player that see only the players of the profile
// folder: a player of another folder is left alone.
ProcessEndSteps PlayerOfTargetSteps() {
  ProcessEndSteps steps = SystemProcessEndSteps();
  steps.find = FindPlayerOfTarget;
  steps.anyRunning = AnyPlayerOfTarget;
  steps.listRunning = ListPlayersOfTarget;
  return steps;
}

// "2026年12月14日 18:05"
Text WhenText(const SYSTEMTIME& time) {
  char text[48];
  wsprintfA(text, "%u年%u月%u日 %02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
            time.wMinute);
  return Text(text);
}

[[noreturn]] void Fail(TextRef what) {
  ShowMessage(JoinText("未能恢复原来的foobar2000配置：", what), kFailureFlags, "抱歉");
  ExitProgram(0);
}

// A folder that is itself, by the one rule of what is a link (host/files/links.h).
bool IsRealFolder(TextRef path) {
  EntryAttributes entry = ReadEntryAttributes(path.p);
  return entry.attributes != INVALID_FILE_ATTRIBUTES &&
         (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkEntry(entry);
}

void RemoveRestorerAtExit() { RemoveThisRestorerOnceEnded(); }

// The entry that restores `kept` goes, and so does this restorer once it has
// ended, when no entry of the folder needs it any more. Never in the
// elevated copy: the entry is the desktop user's, and its starter lets it go.
void LetTheUndoGo(TextRef target, TextRef kept) {
  if (StartedAsElevatedCopy()) return;
  ForgetUndoOf(target, kept);
  Text entryKept;
  if (RunsAsRestorer() && ReadUninstallEntry(UndoKeyFor(target), &entryKept) == EntryRead::kNone) {
    RegisterExitHook(RemoveRestorerAtExit);
  }
}

// Where the kept folder stands. It counts as gone only when the profile
// folder is there and the kept folder in it is not: a drive that is not
// connected (a portable player on a USB stick or a network drive) is not a
// folder that is gone, and its entry stays for when it is back.
enum class KeptState { kThere, kGone, kUnreachable };

KeptState KeptStateOf(TextRef target, TextRef kept) {
  if (IsRealFolder(kept)) return KeptState::kThere;
  if (!IsRealFolder(target)) return KeptState::kUnreachable;
  // Something else under its name (a file, a link) is not the kept folder;
  // nothing there is gone only when Windows says so, not when it cannot say.
  WideText wide(kept);
  if (GetFileAttributesW(wide.Str()) != INVALID_FILE_ATTRIBUTES) return KeptState::kGone;
  return GetLastError() == ERROR_FILE_NOT_FOUND ? KeptState::kGone : KeptState::kUnreachable;
}

[[noreturn]] void TellKeptFolderUnreachable(TextRef kept) {
  ShowMessageNamingPaths(
      "无法恢复原来的foobar2000配置，因为现在无法访问保存它的文件夹：\r\n\r\n", kept,
      "\r\n\r\n它所在的驱动器（例如U盘、移动硬盘或网络驱动器）可能没有连接。"
      "请连接后再从“已安装的程序”列表中卸载这一项。配置没有任何改动。",
      kFailureFlags, "抱歉");
  ExitProgram(0);
}

// The kept folder is gone (a later install rotated it out, or the user
// removed it): the entry can no longer work, and goes.
[[noreturn]] void TellKeptFolderGone(TextRef target, TextRef kept) {
  LetTheUndoGo(target, kept);
  ShowMessageNamingPaths(
      "无法恢复原来的foobar2000配置，因为保存它的文件夹已经不存在：\r\n\r\n", kept,
      "\r\n\r\n它可能已被后来的安装自动删除（最多保留最近的3份），或已被手动删除。"
      "配置没有任何改动，“已安装的程序”列表中的这一项已被删除。",
      kFailureFlags, "抱歉");
  ExitProgram(0);
}

bool AskToRestore(TextRef target, TextRef kept, const SYSTEMTIME& when) {
  WideString question;
  MessageNamingPaths(question, JoinText("要把foobar2000的配置恢复为安装", SchemeName,
                                        "之前的配置吗？\r\n\r\n播放器的配置文件夹：\r\n"),
                     target, "");
  MessageNamingPaths(question,
                     JoinText("\r\n\r\n原来的配置于", WhenText(when),
                              JoinText("被", SchemeName, "的配置替换，完整地保存在：\r\n")),
                     kept,
                     JoinText("\r\n\r\n恢复时会关闭使用这个文件夹的Foobar2000播放器，恢复后再启动它；",
                              SchemeName, "的配置会完整地保留下来。"));
  return ShowWideMessage(question.Str(), kQuestionFlags,
                         JoinText("恢复", SchemeName, "之前的foobar2000配置")) == IDYES;
}

void TellRestored(TextRef configuration, TextRef keptNow) {
  WideString message;
  MessageNamingPaths(message, JoinText("foobar2000的配置已恢复为安装", SchemeName, "之前的配置：\r\n\r\n"),
                     configuration, "");
  if (keptNow.p && *keptNow.p) {
    MessageNamingPaths(message,
                       JoinText("\r\n\r\n", SchemeName, "的配置没有删除，它完整地保存在以下文件夹中：\r\n\r\n"),
                       keptNow,
                       "\r\n\r\n如需再次使用它，请关闭Foobar2000播放器，删除上面的configuration文件夹，"
                       "再把这个文件夹改名为configuration即可。");
  }
  ShowWideMessage(message.Str(), kDoneFlags, "温馨提示");
}

// The current configuration could not be put back under its name: the
// profile has no configuration folder now. The user learns which folder
// holds it and what to do; no player is started onto the empty profile.
[[noreturn]] void TellStranded(TextRef keptNow, TextRef kept) {
  StartNoNotedPlayer();
  WideString message;
  MessageNamingPaths(message,
                     "未能恢复原来的foobar2000配置，而且现在的配置没能改回原来的名字。"
                     "现在的配置完整地保存在以下文件夹中：\r\n\r\n",
                     keptNow,
                     "\r\n\r\n请把这个文件夹改名为configuration，然后再启动Foobar2000播放器"
                     "（在此之前请不要启动它）。原来的配置仍完整地保存在：\r\n\r\n");
  MessageNamingPaths(message, "", kept, "");
  ShowWideMessage(message.Str(), kFailureFlags, "抱歉");
  ExitProgram(0);
}

bool MoveRetried(TextRef from, TextRef to) {
  RetryBudget budget(kRetryBudgetMs);
  return budget.Run([&] { return MoveEntry(from, to); });
}

const RestoreRenameSteps kSystemRenameSteps = {MoveRetried};


// The elevated copy restores only in the folder of a portable player (a
// per-user profile never needs it), every level of its path held and judged
// as the install's copy holds and judges them, and every folder below that
// it walks or renames judged as it is held. Returns only when it may go on.
void EnsureSafeForElevatedRestore(TextRef kept, TextRef configuration) {
  if (!HoldsPlayer(TargetDir) || !IsHandedFolderAcceptable(TargetDir, TargetDir, HeldTarget())) {
    HoldRefusal why = HeldTarget().Refusal();
    RefuseFolder(why == HoldRefusal::kNone ? FolderRefusal::kNotThePlayers : RefusalOfHold(why),
                 TargetDir);
  }
  EnsureSafeForAdministrator(HeldTarget(), OwnAccount(), TargetDir);
  // The folder that the kept folder's path goes through is the one held, by
  // its identity on the volume, not only by the text of the path.
  if (!IsHeldFolder(TargetDir.Str(), HeldTarget().Level(HeldTarget().Count() - 1))) {
    Fail(kNotKeptFolder);
  }
  JudgeEveryFolderBelowTarget();
  if (!IsRealFolder(kept)) Fail("保存原来配置的文件夹已经不存在。配置没有任何改动。");
  const TextRef trees[] = {kept, configuration};
  for (TextRef tree : trees) {
    if (!PathExists(tree) || HoldEachFolderOfTree(tree)) continue;
    FolderVerdict verdict;
    const Text& refused = FolderRefusedBelowTarget(&verdict);
    if (!refused.IsEmpty()) RefuseFolder(RefusalOfVerdict(verdict), refused);
    RefuseFolder(FolderRefusal::kUnreadable, tree);
  }
}

// A folder that only an administrator may change (a portable player under
// Program Files) is handed to an elevated copy, which restores and tells the
// outcome; once it has ended, and the kept folder has become the
// configuration, the entry and this restorer go. Returns only when this
// process can change the folder itself.
void EnsureWritableForRestore(TextRef kept, TextRef configuration) {
  switch (EnsureWritableOrHandOver(kept, HandedWork::kRestore, "恢复原来的配置", "恢复")) {
    case WriteRoute::kWritable:
      return;
    case WriteRoute::kFails:
      break;
    case WriteRoute::kHandedOver:
      if (!IsRealFolder(kept) && PathExists(configuration)) LetTheUndoGo(TargetDir, kept);
      // The copy told the user why the profile has no configuration now.
      if (!PathExists(configuration)) StartNoNotedPlayer();
      ExitProgram(0);
  }
  Fail("这个文件夹无法修改。配置没有任何改动。");
}

}  // namespace

bool IsRestoreCommandLine(const char* commandLine) {
  const char* p = AfterProgramName(commandLine);
  for (const char* s = kSwitch; *s; ++s, ++p) {
    if (*p != *s) return false;
  }
  return true;
}

bool IsWholeRestoreCommandLine(const char* commandLine) {
  if (!IsRestoreCommandLine(commandLine)) return false;
  const char* p = AfterProgramName(commandLine) + sizeof kSwitch - 1;
  const char* folder = p;
  while (*p && *p != '"') ++p;
  if (*p != '"' || p == folder) return false;
  for (++p; *p; ++p) {
    if (*p != ' ' && *p != '\t') return false;
  }
  return true;
}

const RestoreRenameSteps& SystemRestoreRenameSteps() { return kSystemRenameSteps; }

RenameOutcome MoveKeptIntoPlace(TextRef kept, TextRef configuration, TextRef keptNow,
                                const RestoreRenameSteps& steps) {
  if (steps.move(kept, configuration)) return RenameOutcome::kRestored;
  if (TextLength(keptNow) == 0 || steps.move(keptNow, configuration)) {
    return RenameOutcome::kUnchanged;
  }
  return RenameOutcome::kStranded;
}

void RestoreKeptConfiguration(TextRef kept) {
  SYSTEMTIME when;
  // Only a path that says exactly which folder it is: its parent is then
  // the folder before its last backslash, and every check below and every
  // rename act on the same folders.
  Text target = ParentFolder(kept);
  if (!IsPlainFullPath(kept) || !KeptStampOf(kept, &when) || target.IsEmpty()) {
    Fail(kNotKeptFolder);
  }
  ReleaseText(TargetDir);
  TargetDir = target;
  Text configuration = JoinPath(target, "configuration");
  if (StartedAsElevatedCopy()) {
    EnsureSafeForElevatedRestore(kept, configuration);
  } else {
    switch (KeptStateOf(target, kept)) {
      case KeptState::kThere:
        break;
      case KeptState::kGone:
        TellKeptFolderGone(target, kept);
      case KeptState::kUnreachable:
        TellKeptFolderUnreachable(kept);
    }
    if (!AskToRestore(target, kept, when)) ExitProgram(0);
    EnsureWritableForRestore(kept, configuration);
  }

  // No folder is touched while a player of this profile runs: it would
  // write the scheme's settings back when it exits.
  if (!EndPlayer(PlayerOfTargetSteps())) {
    Fail("Foobar2000播放器没有关闭。配置没有任何改动。");
  }
  // The current configuration is kept whole under a dated name first, so
  // that the restore itself can be undone by a rename.
  SYSTEMTIME now;
  GetLocalTime(&now);
  Text keptNow;
  if (PathExists(configuration)) {
    keptNow = MoveToKeptName(configuration, configuration, kRestoreName, now);
    if (keptNow.IsEmpty()) Fail("现在的configuration文件夹无法改名（可能正被其他程序使用）。配置没有任何改动。");
  }
  switch (MoveKeptIntoPlace(kept, configuration, keptNow, SystemRestoreRenameSteps())) {
    case RenameOutcome::kRestored:
      break;
    case RenameOutcome::kUnchanged:
      Fail("保存原来配置的文件夹无法改名（可能正被其他程序使用）。配置没有任何改动。");
    case RenameOutcome::kStranded:
      TellStranded(keptNow, kept);
  }
  if (!keptNow.IsEmpty()) RemoveOldestKept(configuration, keptNow);
  LetTheUndoGo(target, kept);
  TellRestored(configuration, keptNow);
  ExitProgram(0);
}
