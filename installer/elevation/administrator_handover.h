// Changing a profile folder that only an administrator may change, such as a
// portable player's under Program Files: the work is handed to an elevated
// copy of the program (installer/elevation/elevation_handoff.h), once, and only for a
// folder that no other account could move or change meanwhile.
#pragma once
#include <windows.h>

#include "host/text/text.h"
#include "installer/elevation/elevation_handoff.h"

enum class WriteRoute {
  kWritable,    // this process can change the folder itself
  kFails,       // no rights would help, none may be asked for, or this is the elevated copy
  kHandedOver,  // the elevated copy took the work over and has ended
};
// The route for TargetDir. When administrator rights are needed, the
// folder's levels are judged first (a refusal is told and ends the program),
// then the elevated copy is started with `handed` and `work`; a declined
// consent prompt or a copy that did not take over is told, naming `task`
// ("安装", "恢复原来的配置") and what the copy did not take over (`verb`:
// "安装", "恢复"), and ends the program: nothing was changed.
WriteRoute EnsureWritableOrHandOver(TextRef handed, HandedWork work, TextRef task, TextRef verb);

// HandOverToElevatedCopy, which comes back from a copy that took over only
// once that copy has ended. The players running before the handover are
// noted first and started again at the end only when the copy took over:
// after a declined or failed handover they were never closed.
Elevation HandOverStartingPlayersAgain(const ElevationSteps& steps, HWND owner, TextRef folder,
                                       HandedWork work = HandedWork::kInstall);
