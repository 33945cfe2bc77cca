// Why the installer will not change a folder with administrator rights, told
// to the user with the folder and what to do about it. Nothing has been
// changed when one of these is shown.
#pragma once
#include "host/files/held_folders.h"
#include "host/text/text.h"
#include "installer/elevation/folder_policy.h"

enum class FolderRefusal {
  kOpenToAnother,  // another account owns or may change a level (or what is made in it)
  kLink,           // a level is a link or junction
  kNetwork,        // not on a drive of this computer
  kUnreadable,     // a level could not be opened, or its permissions read
  kNotThePlayers,  // the handed folder is not the running player's own
};
FolderRefusal RefusalOfHold(HoldRefusal why);
FolderRefusal RefusalOfVerdict(FolderVerdict verdict);

// The words before and after the folder's name in the box titled "抱歉".
struct RefusalWords {
  const char* before;
  const char* after;
};
RefusalWords WordsOfRefusal(FolderRefusal why);

// Shows the refusal naming `folder`.
void ShowFolderRefusal(FolderRefusal why, TextRef folder);
// The same, and ends the program.
[[noreturn]] void RefuseFolder(FolderRefusal why, TextRef folder);

// Administrator rights are used only on a folder that no other account can
// move or change meanwhile (installer/elevation/folder_policy.h). The elevated copy
// judges the levels it has held since its check, trusting its own account
// (`self`); the installer that would ask for consent judges them before it
// asks, trusting only the system's accounts (null). Returns only when they
// are safe; otherwise refuses, naming `folder`, and ends the program.
void EnsureSafeForAdministrator(const HeldPath& held, PSID self, TextRef folder);
