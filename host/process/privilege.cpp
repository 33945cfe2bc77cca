#include "host/process/privilege.h"

namespace {

HANDLE OwnToken() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return nullptr;
  }
  return token;
}

bool Enable(TOKEN_PRIVILEGES* previous) {
  HANDLE token = OwnToken();
  if (!token) return false;
  TOKEN_PRIVILEGES wanted = {};
  wanted.PrivilegeCount = 1;
  wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  DWORD size = 0;
  // AdjustTokenPrivileges succeeds also for a privilege that the token does
  // not hold, and says so only through ERROR_NOT_ALL_ASSIGNED. The previous
  // state lists the privilege only when this call changed it.
  bool enabled = LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &wanted.Privileges[0].Luid) &&
                 AdjustTokenPrivileges(token, FALSE, &wanted, sizeof *previous, previous, &size) &&
                 GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return enabled;
}

void Restore(const TOKEN_PRIVILEGES& previous) {
  if (previous.PrivilegeCount == 0) return;  // it was enabled before
  HANDLE token = OwnToken();
  if (!token) return;
  TOKEN_PRIVILEGES state = previous;
  AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr);
  CloseHandle(token);
}

const PrivilegeSteps kSystemSteps = {Enable, Restore};

}  // namespace

const PrivilegeSteps& SystemPrivilegeSteps() { return kSystemSteps; }
