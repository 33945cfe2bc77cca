// Windows processes that a test starts: those still running are ended, and
// every handle closed, when the owner goes.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class ChildProcesses {
 public:
  ChildProcesses() = default;
  ~ChildProcesses();
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;

  // Starts `exe` with the arguments, each quoted, in `folder` (nullptr: this
  // process's current folder); the process handle, or nullptr with the
  // error left in GetLastError(). *id gets the process id.
  HANDLE Start(const std::string& exe, const std::vector<std::string>& arguments,
               const char* folder = nullptr, DWORD* id = nullptr);
  // The same with the rest of the command line (after the quoted exe and a
  // space) as written, for arguments whose quoting the test decides.
  HANDLE StartLine(const std::string& exe, const std::string& arguments, const char* folder = nullptr,
                   DWORD* id = nullptr);

 private:
  HANDLE Launch(const std::string& exe, std::string commandLine, const char* folder, DWORD* id);

  std::vector<HANDLE> handles_;
};

// CreateProcessA, tried again (up to three times in all) when it fails with
// ERROR_INTERNAL_ERROR. Wine answers that when the new process ended while it
// was being set up, before any code of the program ran (seen once, with
// eight processes started at once).
BOOL CreateProcessRetryingSetup(const char* exe, std::string& commandLine, BOOL inheritHandles, DWORD flags,
                                const char* folder, STARTUPINFOA* startup, PROCESS_INFORMATION* process);

// The ids of the processes whose image name is `name` (compared without
// regard to ASCII case).
std::vector<DWORD> ProcessesNamed(const std::string& name);
