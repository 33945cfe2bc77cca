#include "unit/host/processes.h"

#include <tlhelp32.h>

ChildProcesses::~ChildProcesses() {
  for (HANDLE process : handles_) {
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 10000);
    }
    CloseHandle(process);
  }
}

HANDLE ChildProcesses::Start(const std::string& exe, const std::vector<std::string>& arguments,
                             const char* folder) {
  std::string commandLine = "\"" + exe + "\"";
  for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                      &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  handles_.push_back(process.hProcess);
  return process.hProcess;
}

std::vector<DWORD> ProcessesNamed(const std::string& name) {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32First(snapshot, &entry); ok; ok = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, name.c_str()) == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

std::string CharWithTrailBackslash() {
  for (wchar_t c = 0x4E00; c < 0xA000; ++c) {
    char bytes[4];
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(936, 0, &c, 1, bytes, sizeof bytes, nullptr, &lossy);
    if (n == 2 && !lossy && static_cast<unsigned char>(bytes[1]) == 0x5C) return std::string(bytes, 2);
  }
  return std::string();
}
