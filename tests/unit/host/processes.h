// Windows processes started by the host service tests, ended and closed when
// the owner goes.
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

  // Starts `exe` with the arguments (quoted as needed) in `folder` (nullptr:
  // this process's current directory); the process handle, or nullptr.
  HANDLE Start(const std::string& exe, const std::vector<std::string>& arguments,
               const char* folder = nullptr);

 private:
  std::vector<HANDLE> handles_;
};

// The ids of the processes whose image name is `name` (compared without
// regard to ASCII case).
std::vector<DWORD> ProcessesNamed(const std::string& name);

// A character of code page 936 whose two bytes end with 0x5C, the byte of
// the backslash.
std::string CharWithTrailBackslash();
