// Keeps the player's old configuration folders recoverable while the new one
// is installed: each is renamed aside next to itself, and what deleting it
// would have left (names beginning with a dot, read-only files) is put back.
// A failed installation restores the originals; a successful one drops them.
// Every removal and move is retried for a few seconds (installer/retry.h).
#pragma once
#include "host/text.h"

class ConfigurationBackup {
 public:
  ConfigurationBackup() = default;
  ConfigurationBackup(const ConfigurationBackup&) = delete;
  ConfigurationBackup& operator=(const ConfigurationBackup&) = delete;

  // True when the folder is missing, already set aside, or was set aside
  // now. False when it could not be: it is then either as it was, or set
  // aside and left for Restore to bring back.
  bool SetAside(TextRef folder);
  // Removes what was installed in each folder and moves its original back.
  // An original that cannot be moved back stays whole where it was set
  // aside; the result names those aside folders, one per line (CR LF), and
  // is empty when everything is back.
  Text Restore();
  // Removes the originals that were set aside. One that cannot be removed
  // stays: the installation did succeed, and its name is never reused.
  void Discard();

 private:
  struct Kept {
    Text folder;
    Text aside;
  };
  static constexpr int kMaxFolders = 2;
  Kept kept_[kMaxFolders];
  int count_ = 0;
};
