#include "installer/configuration_backup.h"

#include <windows.h>

#include "host/file_tree.h"

namespace {

bool Exists(const Text& path) { return GetFileAttributesA(path.Str()) != INVALID_FILE_ATTRIBUTES; }

// A name next to the folder that nothing uses yet; an earlier run's leftover
// is never reused, since it may hold the only copy of someone's files.
Text FreeAsideName(const Text& folder) {
  for (int n = 1; n < 1000; ++n) {
    char suffix[32] = ".installer-old";
    if (n > 1) wsprintfA(suffix, ".installer-old-%d", n);
    Text candidate = JoinText(folder, suffix);
    if (!Exists(candidate)) return candidate;
  }
  return Text();
}

}  // namespace

bool ConfigurationBackup::SetAside(TextRef folder) {
  Text path(folder.p);
  if (path.IsEmpty() || !Exists(path)) return true;
  Text lowered = ToLowerText(path);
  for (int i = 0; i < count_; ++i) {
    if (CompareText(ToLowerText(kept_[i].folder), lowered) == 0) return true;
  }
  if (count_ == kMaxFolders) return false;
  Text aside = FreeAsideName(path);
  if (aside.IsEmpty() || !MoveEntry(path, aside)) return false;
  if (!CopyKeptEntries(aside, path)) {
    DeleteTreeEntirely(path);
    MoveEntry(aside, path);
    return false;
  }
  kept_[count_].folder = static_cast<Text&&>(path);
  kept_[count_].aside = static_cast<Text&&>(aside);
  ++count_;
  return true;
}

void ConfigurationBackup::Restore() {
  for (int i = count_ - 1; i >= 0; --i) {
    if (Exists(kept_[i].folder)) DeleteTreeEntirely(kept_[i].folder);
    MoveEntry(kept_[i].aside, kept_[i].folder);
  }
  count_ = 0;
}

void ConfigurationBackup::Discard() {
  for (int i = 0; i < count_; ++i) DeleteTreeEntirely(kept_[i].aside);
  count_ = 0;
}
