// Keeps the player's old configuration folders recoverable while the new one
// is installed: each is renamed aside next to itself, and what deleting it
// would have left (names beginning with a dot, read-only files) is put back.
// A failed installation restores the originals; a successful one keeps them
// whole under a dated name (installer/undo/kept_configuration.h).
// Aside folders that an earlier run left behind are never reused: one whose
// folder is missing or empty goes back first (that run was stopped before it
// put anything in its place); any other is left as it is and named, for the
// user to be told.
// Every removal and move is retried for a few seconds (installer/retry.h).
#pragma once
#include <windows.h>

#include "host/text/text.h"

class ConfigurationBackup {
 public:
  ConfigurationBackup() = default;
  ~ConfigurationBackup() { LetGoOfMadeFolder(); }
  ConfigurationBackup(const ConfigurationBackup&) = delete;
  ConfigurationBackup& operator=(const ConfigurationBackup&) = delete;

  // First settles what an earlier run left aside (above). Then: true when
  // the folder is missing, already set aside, or was set aside
  // now. False when it could not be: it is then either as it was, or set
  // aside and left for Restore to bring back.
  bool SetAside(TextRef folder);
  // The hold on the folder that the last SetAside made in place of the
  // original, for the caller to keep until it has written what goes in
  // (close it with CloseHandle); INVALID_HANDLE_VALUE when it made none.
  HANDLE TakeMadeFolder();
  // Removes what was installed in each folder and moves its original back.
  // An original that cannot be moved back stays whole where it was set
  // aside; the result names those aside folders, one per line (CR LF), and
  // is empty when everything is back.
  Text Restore();
  // Keeps each original whole beside its folder under a dated name for the
  // scheme and the local time. The result names the folders that now hold
  // the originals, one per line (CR LF); empty when there were none.
  Text Keep(TextRef scheme, const SYSTEMTIME& time);
  // The aside folders of earlier runs that SetAside found and left as they
  // are, one per line (CR LF); empty when there were none.
  const Text& EarlierAsides() const { return earlier_; }

 private:
  void SettleEarlierAsides(const Text& folder);
  void LetGoOfMadeFolder();

  struct Kept {
    Text folder;
    Text aside;
  };
  static constexpr int kMaxFolders = 2;
  Kept kept_[kMaxFolders];
  int count_ = 0;
  Text earlier_;
  HANDLE made_ = INVALID_HANDLE_VALUE;
};
