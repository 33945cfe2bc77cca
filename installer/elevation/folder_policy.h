// Whether a folder is safe for the elevated copy to change: nobody but the
// system, the administrators, the installer service and the elevated account
// itself may add, remove or rename entries in it, change its permissions or
// owner, or rename or delete any folder of its path; nor may anyone else be
// given such rights on what the copy creates in it (inheritable grants). Anyone else could put a
// link in place of what was checked, and the administrator's writes and
// removals would follow it.
#pragma once
#include <windows.h>

enum class FolderVerdict {
  kAccepted,
  kUnreadable,       // a level's owner or permissions could not be read
  kOwnedByAnother,   // a level belongs to another account, who may change it at will
  kOpenToAnother,    // another account may change the folder or move a level of its path
};

// Judges the levels of a path, levels[0] its root (D:\) and levels[count-1]
// the folder itself, from their security descriptors (owner and DACL).
// `self` is the account that would change the folder, trusted like the
// administrators; null trusts only the system, the administrators and the
// installer service.
FolderVerdict JudgeFolderLevels(const PSECURITY_DESCRIPTOR* levels, int count, PSID self);
// The same for a folder below an accepted target, which the copy enters,
// creates, copies or deletes: only the trusted may change it, what is made
// in it, or rename or delete it.
FolderVerdict JudgeFolderBelow(PSECURITY_DESCRIPTOR folder, PSID self);
