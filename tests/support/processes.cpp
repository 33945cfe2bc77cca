/*
 * Starts child processes and keeps their handles until the owner's destructor ends and closes
 * them. Start and StartLine differ only in how they build the command line; both go through
 * Launch, where a handle enters handles_. Launch relies on CreateProcessRetryingSetup, which
 * leaves the handles to its caller when used directly. ProcessesNamed stands apart: it searches
 * all processes in a system snapshot, not just these children.
 */
#include "support/processes.h"

#include <tlhelp32.h>

#include <cstdio>

ChildProcesses::~ChildProcesses() {
  for (HANDLE process : handles_) {
    // A zero timeout only asks whether the process still runs; WAIT_TIMEOUT means that it does.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process, 1);
      // TerminateProcess returns before the process is gone, and until then its image file and
      // current folder can still be in use.
      WaitForSingleObject(process, 10000);
    }
    CloseHandle(process);
  }
}

HANDLE ChildProcesses::Start(const std::string& exe, const std::vector<std::string>& arguments,
                             const char* folder, DWORD* id) {
  std::string commandLine = "\"" + exe + "\"";
  for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";
  return Launch(exe, commandLine, folder, id);
}

HANDLE ChildProcesses::StartLine(const std::string& exe, const std::string& arguments, const char* folder,
                                 DWORD* id) {
  return Launch(exe, "\"" + exe + "\" " + arguments, folder, id);
}

HANDLE ChildProcesses::Launch(const std::string& exe, std::string commandLine, const char* folder,
                              DWORD* id) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessRetryingSetup(exe.c_str(), commandLine, FALSE, 0, folder, &startup, &process)) {
    return nullptr;
  }
  // Only the process handle is kept. It stays owned by handles_, so a caller must not close the
  // one it gets back.
  CloseHandle(process.hThread);
  handles_.push_back(process.hProcess);
  if (id) *id = process.dwProcessId;
  return process.hProcess;
}

BOOL CreateProcessRetryingSetup(const char* exe, std::string& commandLine, BOOL inheritHandles, DWORD flags,
                                const char* folder, STARTUPINFOA* startup, PROCESS_INFORMATION* process) {
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessA(exe, &commandLine[0], nullptr, nullptr, inheritHandles, flags, nullptr, folder, startup,
                       process)) {
      return TRUE;
    }
    DWORD error = GetLastError();
    // Nothing after GetLastError() runs on this path, so the caller still finds the error of the
    // last attempt.
    if (error != ERROR_INTERNAL_ERROR || attempt == 3) return FALSE;
    fprintf(stderr, "note: %s died while being set up; starting it again\n", exe);
    Sleep(200);
  }
}

std::vector<DWORD> ProcessesNamed(const std::string& name) {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry;
  // Process32First fails when dwSize is not set.
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32First(snapshot, &entry); ok; ok = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, name.c_str()) == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}
