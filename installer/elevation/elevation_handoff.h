// Installing into a folder that only an administrator may change, such as a
// portable player under Program Files. The installer starts itself once more
// with administrator rights and hands its work over; the elevated copy
// installs at once, without showing its window, and never asks again.
//
// The elevated copy knows itself by a private command line,
//   --elevated-install <32 hex digits> "<folder>"
// whose digits name a handoff event that the asking installer created and
// still holds, and whose folder is the one that installer chose; or, for a
// restore (installer/undo/restore_configuration.h), by
//   --elevated-restore <32 hex digits> "<kept folder>"
// Any other command line is ignored.
//
// The elevated copy is a boundary: it may run as another account (an
// administrator's credentials typed at the prompt), and nothing that a
// program with the user's normal rights can change may steer it. It reads
// its payload from its own image, installs only into the handed folder and
// only when that is the folder of a portable player running in this
// session, and never works on a per-user folder (those never need it).
#pragma once
#include <windows.h>
#include <stdint.h>

#include "host/text/text.h"
#include "host/text/wide_text.h"

// What the elevated copy is handed.
enum class HandedWork { kInstall, kRestore };
// The private command line's parts; both empty for any other command line.
// commandLine is the whole line, program name first.
struct Handoff {
  Text token;
  Text folder;
  HandedWork work = HandedWork::kInstall;
};
Handoff HandoffFromCommandLine(const char* commandLine);
// Where the arguments of a command line begin: after the program's name
// (quoted, or up to the first space) and the blanks that follow it.
const char* AfterProgramName(const char* commandLine);
// The folder of a private command line (one that HandoffFromCommandLine
// accepts) from the line in UTF-16, as a path from Windows (PathFromWide):
// the starter's form and the long form of a folder are carried alike. Absent
// when it cannot be carried; `uncarried` then names the folder.
Text HandedFolderFromCommandLine(const wchar_t* commandLine, WideString* uncarried);
// The private command line's parameters.
Text HandoffParameters(TextRef token, TextRef folder, HandedWork work = HandedWork::kInstall);
// The name of the handoff event for a token.
Text HandoffEventName(TextRef token);
// The name of the claim for a token: a semaphore of one count that the
// starter creates with the event. Whoever takes the count first decides the
// one outcome: the copy, which then goes on and sets the event, or the
// starter once it stopped waiting, after which a late copy changes nothing.
Text HandoffClaimName(TextRef token);

// The steps of handing over, as a table so that the decisions can be tested
// with a declined or failed start, which cannot be brought about under
// every system.
struct ElevationSteps {
  // StartElevated (host/process/process.h).
  HANDLE (*start)(HWND owner, TextRef program, TextRef parameters, DWORD* error);
  // True once the handoff event is set; false when the process ends first
  // or waitMs pass.
  bool (*waitForHandoff)(HANDLE handoff, HANDLE process, uint32_t waitMs);
  // Takes the claim without waiting; false when the copy has it.
  bool (*claim)(HANDLE claim);
  // Returns once the copy that took over has ended; the owner window keeps
  // answering meanwhile, hidden: the copy's boxes are what the user sees.
  void (*waitForEnd)(HWND owner, HANDLE process);
};
const ElevationSteps& SystemElevationSteps();

enum class Elevation {
  kHandedOver,  // the elevated copy took over: this process ends quietly
  kDeclined,    // the user refused consent: nothing changes
  kFailed,      // it could not be started, or ended without taking over
};
// Starts the elevated copy with the folder to install into (or the kept
// folder to restore); once it took over, returns when it has ended.
Elevation HandOverToElevatedCopy(const ElevationSteps& steps, HWND owner, TextRef folder,
                                 HandedWork work = HandedWork::kInstall);

// The copy's side of taking over, as a table so that a copy arriving after
// its starter gave up can be seen by a test.
struct TakeOverSteps {
  // Opens the claim named so and takes it without waiting; false when it is
  // gone or already taken (the starter stopped waiting).
  bool (*claim)(TextRef claimName);
  // AdoptInstanceMark (winutil/single_instance.h), which sets the event.
  bool (*adopt)(TextRef instanceName, TextRef handoffName);
};
const TakeOverSteps& SystemTakeOverSteps();
// True when this copy took the work over from the installer that started it
// with `token`; false when that installer has already told the user that
// nothing was changed: the copy then ends quietly.
bool TakeOverFromStarter(const TakeOverSteps& steps, TextRef instanceName, TextRef token);
