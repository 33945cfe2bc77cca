#include "installer/install/configuration_backup.h"

#include <windows.h>

#include "host/files/file_calls.h"
#include "host/files/file_tree.h"
#include "host/files/held_folders.h"
#include "host/files/path_levels.h"
#include "installer/retry.h"
#include "installer/undo/kept_configuration.h"
#include "installer/undo/sibling_folders.h"

namespace {

// How long one phase (setting a folder aside, restoring, discarding) keeps
// retrying the removals and moves that Windows refuses.
constexpr uint32_t kRetryBudgetMs = 3000;
constexpr char kAsideSuffix[] = ".installer-old";

// A name next to the folder that nothing uses yet; an earlier run's leftover
// is never reused, since it may hold the only copy of someone's files.
Text FreeAsideName(const Text& folder) {
  for (int n = 1; n < 1000; ++n) {
    char suffix[32];
    wsprintfA(suffix, n > 1 ? "%s-%d" : "%s", kAsideSuffix, n);
    Text candidate = JoinText(folder, suffix);
    if (!PathExists(candidate)) return candidate;
  }
  return Text();
}

// The names FreeAsideName gives, and nothing else.
bool IsAsideName(const char* name, int prefixLength) {
  const char* rest = name + prefixLength;
  if (*rest == 0) return true;
  if (rest[0] != '-' || rest[1] == 0) return false;
  for (const char* p = rest + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

Text AddLine(const Text& lines, TextRef line) {
  return lines.IsEmpty() ? Text(line.p) : JoinText(lines, "\r\n", line);
}

bool RemoveWhole(RetryBudget& budget, const Text& path) {
  return budget.Run(
      [&] { return !PathExists(path) || DeleteTreeEntirely(path) || !PathExists(path); });
}

bool Move(RetryBudget& budget, const Text& from, const Text& to) {
  return budget.Run([&] { return MoveEntry(from, to); });
}

}  // namespace

bool ConfigurationBackup::SetAside(TextRef folder) {
  Text path(folder.p);
  if (path.IsEmpty()) return true;
  Text lowered = ToLowerText(path);
  for (int i = 0; i < count_; ++i) {
    if (CompareText(ToLowerText(kept_[i].folder), lowered) == 0) return true;
  }
  SettleEarlierAsides(path);
  if (!PathExists(path)) return true;
  if (count_ == kMaxFolders) return false;
  Text aside = FreeAsideName(path);
  RetryBudget budget(kRetryBudgetMs);
  if (aside.IsEmpty() || !Move(budget, path, aside)) return false;
  // From here on the original lives in the aside folder: Restore must know.
  kept_[count_].folder = static_cast<Text&&>(path);
  kept_[count_].aside = static_cast<Text&&>(aside);
  ++count_;
  // What stays goes into a folder made now and held as itself from then
  // on, until the caller has written the rest: a link put in the emptied
  // place is refused, never written through.
  if (!CreateDirectory936(folder.p)) return false;
  LetGoOfMadeFolder();
  made_ = HoldFolderItself(folder);
  if (made_ == INVALID_HANDLE_VALUE) return false;
  return CopyKeptEntries(kept_[count_ - 1].aside, kept_[count_ - 1].folder);
}

void ConfigurationBackup::LetGoOfMadeFolder() {
  HANDLE made = TakeMadeFolder();
  if (made != INVALID_HANDLE_VALUE) CloseHandle(made);
}

HANDLE ConfigurationBackup::TakeMadeFolder() {
  HANDLE made = made_;
  made_ = INVALID_HANDLE_VALUE;
  return made;
}

void ConfigurationBackup::SettleEarlierAsides(const Text& folder) {
  int nameLength = TextLength(folder) - (LastBackslash(folder) + 1) + TextLength(kAsideSuffix);
  Text found;
  int count = 0;
  ForEachSiblingFolder(folder, kAsideSuffix, [&](const Text& path, const char* name) {
    // Named once, also when the same folder is given again.
    if (!IsAsideName(name, nameLength) ||
        FindText(JoinText("\r\n", earlier_, "\r\n"), JoinText("\r\n", path, "\r\n"), true) > 0)
      return;
    found = AddLine(found, path);
    ++count;
  });
  if (count == 0) return;
  // A folder that holds nothing is what a stopped run left (the extraction
  // makes it first); deleting it loses nothing.
  RemoveDirectory936(folder.Str());
  if (count == 1 && !PathExists(folder)) {
    RetryBudget budget(kRetryBudgetMs);
    if (Move(budget, found, folder)) return;
  }
  earlier_ = AddLine(earlier_, found);
}

Text ConfigurationBackup::Restore() {
  LetGoOfMadeFolder();
  RetryBudget budget(kRetryBudgetMs);
  Text unrestored;
  for (int i = count_ - 1; i >= 0; --i) {
    const Kept& kept = kept_[i];
    if (RemoveWhole(budget, kept.folder) && Move(budget, kept.aside, kept.folder)) continue;
    unrestored = unrestored.IsEmpty() ? Text(kept.aside) : JoinText(unrestored, "\r\n", kept.aside);
  }
  count_ = 0;
  return unrestored;
}

Text ConfigurationBackup::Keep(TextRef scheme, const SYSTEMTIME& time) {
  Text where;
  for (int i = 0; i < count_; ++i) {
    where = AddLine(where, KeepReplacedConfiguration(kept_[i].aside, kept_[i].folder, scheme, time));
  }
  count_ = 0;
  return where;
}
