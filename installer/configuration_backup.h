// Keeps the player's old configuration folders recoverable while the new one
// is installed: each is renamed aside next to itself, and what deleting it
// would have left (names beginning with a dot, read-only files) is put back.
// A failed installation restores the originals; a successful one drops them.
#pragma once
#include "host/text.h"

class ConfigurationBackup {
 public:
  ConfigurationBackup() = default;
  ConfigurationBackup(const ConfigurationBackup&) = delete;
  ConfigurationBackup& operator=(const ConfigurationBackup&) = delete;

  // True when the folder is missing, already set aside, or was set aside
  // now; false leaves it exactly as it was.
  bool SetAside(TextRef folder);
  // Removes what was installed in each folder and moves its original back.
  void Restore();
  // Removes the originals that were set aside.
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
