#include "host/process/process.h"

#include <windows.h>
#include <shellapi.h>

#include "host/process/process_list.h"
#include "host/text/wide_text.h"
#include "host/ui/messages.h"

namespace {

// Set by tests only (ReplaceSessionLookupForTests); null in the product.
SessionLookup g_testSessionLookup = nullptr;

// The processes of the name in this session, in the process list's order;
// at most `capacity` of them.
int ListRunning(const char* name, DWORD* ids, int capacity) {
  return ListProcessesNamed(name, InThisSession, ids, capacity);
}

DWORD FirstProcessNamed(const char* name) {
  DWORD id = 0;
  return ListRunning(name, &id, 1) ? id : 0;
}

// The owner of a window titled `name`, but only a process that runs under
// that image name: an unrelated program's window title proves nothing.
DWORD WindowOwnerNamed(const char* name) {
  HWND window = FindWindowW(nullptr, WideText(name).Ptr());
  if (!window) return 0;
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  if (!id || !InThisSession(id)) return 0;
  return SameImageName(ProcessImageName(id), name) ? id : 0;
}

DWORD FindProcessToEnd(const char* name) {
  DWORD id = WindowOwnerNamed(name);
  return id ? id : FirstProcessNamed(name);
}

HANDLE OpenToEnd(DWORD processId) {
  return OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
}

bool Terminate(HANDLE process) { return TerminateProcess(process, 0) != 0; }

bool WaitGone(HANDLE process, uint32_t waitMs) {
  return WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0;
}

void CloseProcess(HANDLE process) { CloseHandle(process); }

bool AnyRunning(const char* name) { return FirstProcessNamed(name) != 0; }


// The top-level windows that a close request goes to, and what became of it.
struct CloseRequest {
  DWORD processId;
  bool visible;   // the pass over the visible windows, else the hidden ones
  bool asked;
};

BOOL CALLBACK AskWindowToClose(HWND window, LPARAM param) {
  CloseRequest& request = *reinterpret_cast<CloseRequest*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != request.processId || GetWindow(window, GW_OWNER)) return TRUE;
  if ((IsWindowVisible(window) != 0) != request.visible) return TRUE;
  if (PostMessageW(window, WM_CLOSE, 0, 0)) request.asked = true;
  return TRUE;
}

bool AskToClose(DWORD processId) {
  // Never this process itself, whatever its image name.
  if (!processId || processId == GetCurrentProcessId()) return false;
  CloseRequest request = {processId, true, false};
  EnumWindows(AskWindowToClose, reinterpret_cast<LPARAM>(&request));
  if (request.asked) return true;
  request.visible = false;
  EnumWindows(AskWindowToClose, reinterpret_cast<LPARAM>(&request));
  return request.asked;
}

bool WaitClosed(const HANDLE* processes, int count, uint32_t waitMs) {
  return WaitHandlingMessages(processes, count, waitMs);
}

const ProcessEndSteps kSystemSteps = {FindProcessToEnd, OpenToEnd,   Terminate,
                                      WaitGone,         CloseProcess, AnyRunning,
                                      ListRunning,      AskToClose,  WaitClosed};

}  // namespace

const ProcessEndSteps& SystemProcessEndSteps() { return kSystemSteps; }

bool ProcessInSession(DWORD processId, DWORD session, SessionLookup lookup) {
  DWORD found = 0;
  return lookup(processId, &found) && found == session;
}

bool InThisSession(DWORD processId) {
  DWORD own = 0;
  // A session that cannot be read for this process itself (no such call is
  // known to fail so) leaves every process counted as the user's.
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &own)) return true;
  return ProcessInSession(processId, own,
                          g_testSessionLookup ? g_testSessionLookup : ProcessIdToSessionId);
}

SessionLookup ReplaceSessionLookupForTests(SessionLookup lookup) {
  SessionLookup replaced = g_testSessionLookup;
  g_testSessionLookup = lookup;
  return replaced;
}

bool TerminateProcessByName(TextRef name, uint32_t waitMs) {
  if (!name.p || !*name.p) return false;
  DWORD id = FindProcessToEnd(name.p);
  if (!id) return false;
  DWORD access = PROCESS_TERMINATE | (waitMs ? SYNCHRONIZE : 0);
  HANDLE process = OpenProcess(access, FALSE, id);
  if (!process) return false;
  bool ended = Terminate(process);
  if (ended && waitMs) WaitGone(process, waitMs);
  CloseHandle(process);
  return ended;
}

HANDLE StartElevated(HWND owner, TextRef program, TextRef parameters, DWORD* error) {
  WideText wideProgram(program);
  WideText wideParameters(parameters);
  SHELLEXECUTEINFOW start = {};
  start.cbSize = sizeof start;
  // No message of the shell's own: the caller tells the user what happened.
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  start.hwnd = owner;
  start.lpVerb = L"runas";
  start.lpFile = wideProgram.Ptr();
  start.lpParameters = wideParameters.Ptr();
  start.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&start) && start.hProcess) return start.hProcess;
  *error = GetLastError();
  if (*error == ERROR_SUCCESS) *error = ERROR_GEN_FAILURE;
  return nullptr;
}

int32_t GetUptimeMs() { return static_cast<int32_t>(GetTickCount()); }
