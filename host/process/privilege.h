// A privilege of this process's token, enabled only around the calls that
// need it. An administrator's token holds SeDebugPrivilege, disabled: with
// it enabled, the process may open another account's processes (read their
// session and image path, wait for them, end them), as the elevated copy,
// which may run as another account than the user's, must for the user's
// player.
#pragma once
#include <windows.h>

// The steps of enabling the privilege and putting it back, as a table so
// that a test can show what is refused without them.
struct PrivilegeSteps {
  // Enables SeDebugPrivilege on this process's token; true when it is
  // enabled, with *previous holding what to put back. False when the token
  // does not hold it (not an administrator) or cannot be changed.
  bool (*enable)(TOKEN_PRIVILEGES* previous);
  // Puts the token's privileges back as *previous says.
  void (*restore)(const TOKEN_PRIVILEGES& previous);
};
const PrivilegeSteps& SystemPrivilegeSteps();

// Enables the privilege through `steps` while it lives (nothing when steps
// is null) and puts it back when it goes.
class PrivilegeScope {
 public:
  explicit PrivilegeScope(const PrivilegeSteps* steps)
      : steps_(steps), enabled_(steps && steps->enable(&previous_)) {}
  ~PrivilegeScope() {
    if (enabled_) steps_->restore(previous_);
  }
  PrivilegeScope(const PrivilegeScope&) = delete;
  PrivilegeScope& operator=(const PrivilegeScope&) = delete;

 private:
  const PrivilegeSteps* steps_;
  TOKEN_PRIVILEGES previous_ = {};
  bool enabled_;
};
