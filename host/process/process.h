// Ending another process; the uptime clock.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "host/text/text.h"

// How a process's session is read: ProcessIdToSessionId's form.
using SessionLookup = BOOL(WINAPI*)(DWORD processId, DWORD* sessionId);
// The process runs in `session`. False when its session cannot be read: on
// Windows a process of another user may refuse the query, and such a process
// is not the user's own.
bool ProcessInSession(DWORD processId, DWORD session, SessionLookup lookup);
// The process runs in this process's session: the user's own logon, not a
// user of fast user switching or another signed-in user, whose processes
// the process list shows as well.
bool InThisSession(DWORD processId);
// For tests only: replaces the lookup through which InThisSession reads the
// session of the process it is asked about (null: ProcessIdToSessionId) and
// returns the one replaced. Under Wine every process runs in one session,
// so another user's process can be shown no other way.
SessionLookup ReplaceSessionLookupForTests(SessionLookup lookup);

// Ends one process of the given image name (compared without regard to case)
// in this session: the owner of a top-level window titled exactly `name` if
// that process has that image name, else the first process of that name in
// the process list.
// True when a process was found and TerminateProcess succeeded. With
// waitMs > 0 it then waits up to that long for the process to be gone.
bool TerminateProcessByName(TextRef name, uint32_t waitMs = 0);
// Starts the program with administrator rights (the shell's "runas" verb),
// which asks the user for consent. The process handle, or null with *error
// set: ERROR_CANCELLED when the user declined.
HANDLE StartElevated(HWND owner, TextRef program, TextRef parameters, DWORD* error);
// Milliseconds since the system started, as a signed 32-bit count (it wraps).
int32_t GetUptimeMs();

// The steps of ending a process by name, one function each. Callers that must
// decide on their outcome take them as a table, so that the decision can be
// tested with steps that are denied or time out, which cannot be brought
// about under every system.
struct ProcessEndSteps {
  // The process TerminateProcessByName would pick; 0 when there is none.
  // Processes of other sessions are neither picked nor listed.
  DWORD (*find)(const char* imageName);
  // A handle that may end and wait for the process; null when it cannot be
  // opened (it has gone, or access is denied).
  HANDLE (*open)(DWORD processId);
  bool (*terminate)(HANDLE process);
  // True once the process has exited; waits up to waitMs for it.
  bool (*waitGone)(HANDLE process, uint32_t waitMs);
  void (*close)(HANDLE process);
  // Any process of the image name is listed in this session.
  bool (*anyRunning)(const char* imageName);
  // Up to `capacity` processes of the image name in this session, in the
  // order of the process list, into `ids`; how many.
  int (*listRunning)(const char* imageName, DWORD* ids, int capacity);
  // Asks the process to close, as its close box would: WM_CLOSE is posted,
  // never sent, so that a process that hangs cannot hang the caller. It goes
  // to the process's visible unowned top-level windows on this desktop (its
  // owned windows close with their owners); when none of those can be asked,
  // to its hidden unowned ones, since a program that sits in the
  // notification area shows no window. True when a window was asked.
  bool (*askToClose)(DWORD processId);
  // True once every one of the processes (at most kMaxWaitHandles) has
  // exited; waits up to waitMs for that, handling the thread's messages
  // meanwhile, so that its windows keep responding.
  bool (*waitClosed)(const HANDLE* processes, int count, uint32_t waitMs);
};
// The steps on the running system.
const ProcessEndSteps& SystemProcessEndSteps();
