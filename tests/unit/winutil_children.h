// Real processes for the winutil tests: copies of the helper programs under
// chosen image names in a scratch folder, started and ended by the test.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_paths.h"

namespace winutil_test {

inline void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

// Waits for a condition that another process brings about; false after
// the hang guard of 30 s.
template <typename Condition>
bool WaitFor(Condition condition, DWORD guardMs = 30000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > guardMs) return false;
    Sleep(10);
  }
  return true;
}

// The scratch folder and the processes started from it; everything is
// ended and removed when the object goes.
class Children {
 public:
  Children() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "fb2k-winutil-" + std::to_string(GetCurrentProcessId());
    RemoveTree(folder_);
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  ~Children() {
    for (HANDLE process : processes_) {
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 0);
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
    RemoveTree(folder_);
  }
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;

  const std::string& Folder() const { return folder_; }

  // Copies helper (a file of the helpers folder) to Folder()\relativePath,
  // making the folders on the way.
  std::string Place(const char* helper, const std::string& relativePath) {
    std::string target = folder_ + "\\" + relativePath;
    for (size_t at = 0; at < target.size();) {
      if (IsDBCSLeadByte(static_cast<BYTE>(target[at]))) {
        at += 2;  // a trail byte 0x5C is not a backslash
        continue;
      }
      if (target[at] == '\\' && at > folder_.size()) {
        CreateDirectoryA(target.substr(0, at).c_str(), nullptr);
      }
      ++at;
    }
    std::string source = std::string(FB2K_HELPERS_DIR) + "\\" + helper;
    EXPECT_TRUE(CopyFileA(source.c_str(), target.c_str(), FALSE)) << target;
    return target;
  }

  // Starts exe with args; returns the process handle (kept and ended by the
  // destructor) and its id in *id.
  HANDLE Start(const std::string& exe, const std::string& args, DWORD* id = nullptr) {
    std::string commandLine = "\"" + exe + "\" " + args;
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder_.c_str(), &startup, &started)) {
      ADD_FAILURE() << "cannot start " << exe << ": error " << GetLastError();
      return nullptr;
    }
    CloseHandle(started.hThread);
    processes_.push_back(started.hProcess);
    if (id) *id = started.dwProcessId;
    return started.hProcess;
  }

  // Places fakeplayer.exe as relativePath, starts it with args and waits
  // until its windows exist. Returns its process id.
  DWORD StartPlayer(const std::string& relativePath, const std::string& args = "") {
    std::string exe = Place("fakeplayer.exe", relativePath);
    std::string ready = folder_ + "\\ready-" + std::to_string(++started_);
    DWORD id = 0;
    Start(exe, args + " --ready \"" + ready + "\"", &id);
    EXPECT_TRUE(WaitFor([&] { return GetFileAttributesA(ready.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        << exe << " did not get ready";
    return id;
  }

 private:
  std::string folder_;
  std::vector<HANDLE> processes_;
  int started_ = 0;
};

}  // namespace winutil_test
