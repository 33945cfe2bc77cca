// Starting a program as the user would from the desktop: with the desktop
// user's normal rights, without arguments, its own folder as the current
// one, shown normally.
#pragma once
#include <windows.h>

#include "host/text/text.h"

// How a program started by this process gets the desktop user's normal
// rights.
enum class StartRoute {
  kDirect,          // CreateProcessW: this process has those rights itself
  kThroughDesktop,  // the desktop's shell starts it: this process runs raised above them, or
                    // as another account
  kByHand,          // raised above them, and no desktop shell to ask: only the user can
};
// The rights of the desktop's shell, the process of GetShellWindow().
enum class ShellRights {
  kNone,         // no shell window: no desktop shell runs
  kRaised,       // its token is a full one too (TokenElevationTypeFull)
  kNormal,       // any other token, or one whose elevation cannot be read
  kAnotherUser,  // its token's user is not this process's, or cannot be read (a secondary
                 // logon: XP's "Run as", or credentials typed at a consent prompt)
};
// The route for this process's token elevation type (`read` is false when
// the token does not tell: Windows XP) and the desktop shell's rights. A
// program started directly runs as this process's account: only when that
// is the shell's, and not raised above it.
StartRoute StartRouteFor(bool read, TOKEN_ELEVATION_TYPE type, ShellRights shell);
// The route for this process.
StartRoute ThisProcessStartRoute();
// CreateProcessW on the program's path. False when it could not be started.
bool StartDirectly(TextRef program);
// The desktop shell's IShellDispatch2::ShellExecute, reached through
// IShellWindows::FindWindowSW(SWC_DESKTOP): the program runs with the
// rights of the shell that runs the desktop. False when no desktop shell
// answers or it refuses.
bool StartThroughDesktop(TextRef program);
