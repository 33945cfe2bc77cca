// Installing into a folder that only an administrator may change, such as a
// portable player under Program Files. The installer starts itself once more
// with administrator rights and hands its work over; the elevated copy
// installs at once, without showing its window, and never asks again.
//
// The elevated copy knows itself by a private command line,
//   --elevated-install <32 hex digits>
// whose digits name a handoff event that the asking installer created and
// still holds. Any other command line is ignored.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "host/text.h"

// This process can create files in the folder (tried, then removed).
bool CanWriteFolder(TextRef folder);

// The handoff token of the private command line; empty for any other
// command line. commandLine is the whole line, program name first.
Text HandoffTokenFromCommandLine(const char* commandLine);
// The name of the handoff event for a token.
Text HandoffEventName(TextRef token);

// The steps of handing over, as a table so that the decisions can be tested
// with a declined or failed start, which cannot be brought about under
// every system.
struct ElevationSteps {
  // StartElevated (host/process.h).
  HANDLE (*start)(HWND owner, TextRef program, TextRef parameters, DWORD* error);
  // True once the handoff event is set; false when the process ends first
  // or waitMs pass.
  bool (*waitForHandoff)(HANDLE handoff, HANDLE process, uint32_t waitMs);
};
const ElevationSteps& SystemElevationSteps();

enum class Elevation {
  kHandedOver,  // the elevated copy took over: this process ends quietly
  kDeclined,    // the user refused consent: nothing changes
  kFailed,      // it could not be started, or ended without taking over
};
Elevation HandOverToElevatedCopy(const ElevationSteps& steps, HWND owner);
