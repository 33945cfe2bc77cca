#include "installer/elevation/write_probe.h"

#include "host/files/file_calls.h"
#include "winutil/hex_digest.h"

DWORD FolderWriteError(TextRef folder) {
  if (!folder.p || !*folder.p) return ERROR_PATH_NOT_FOUND;
  Text probe = JoinText(folder, "\\~foobar2000-installer-", RandomHex(32));
  HANDLE file = CreateFile936(probe.Str(), GENERIC_WRITE, 0, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
  }
  CloseHandle(file);
  return ERROR_SUCCESS;
}

WriteAccess DecideOnWriteError(DWORD error, bool perUserFolder) {
  if (error == ERROR_SUCCESS) return WriteAccess::kWritable;
  if (error == ERROR_ACCESS_DENIED && !perUserFolder) return WriteAccess::kAskAdministrator;
  return WriteAccess::kFails;
}
