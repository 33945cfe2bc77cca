#include "winutil/process_lookup.h"

#include <tlhelp32.h>

namespace {

// The record handed to Process32First/Next: the platform's layout with the
// size that each routine announces in dwSize.
template <size_t kSize>
union ProcessRecord {
  static_assert(sizeof(PROCESSENTRY32) <= kSize, "the platform's record must fit");
  PROCESSENTRY32 entry;
  unsigned char room[kSize];
};

// Names take part in comparisons with at most this many bytes.
constexpr size_t kImageNameField = 256;

Text ImageNameOf(const PROCESSENTRY32& entry) {
  return BytesToText(entry.szExeFile, kImageNameField);
}

// CreateToolhelp32Snapshot reports failure as INVALID_HANDLE_VALUE, which
// is the process's own pseudo handle: nothing to close then.
void CloseSnapshot(HANDLE snapshot) {
  if (snapshot != INVALID_HANDLE_VALUE) CloseHandle(snapshot);
}

}  // namespace

bool ProcessExists(Text& imageName, bool caseSensitive, ProcessFilter only) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
  if (!snapshot) return false;
  ProcessRecord<1024> record = {};
  record.entry.dwSize = sizeof record;
  BOOL ok = Process32First(snapshot, &record.entry);
  if (!caseSensitive) imageName = ToLowerText(imageName);
  bool found = false;
  while (ok && !found) {
    Text name = ImageNameOf(record.entry);
    found = CompareText(imageName, caseSensitive ? name : ToLowerText(name)) == 0 &&
            (!only || only(record.entry.th32ProcessID));
    if (!found) ok = Process32Next(snapshot, &record.entry);
  }
  CloseSnapshot(snapshot);
  return found;
}

DWORD FindProcessId(TextRef imageName, bool caseSensitive, ProcessFilter only) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (!snapshot) return 0;
  ProcessRecord<512> record = {};
  record.entry.dwSize = sizeof record;
  DWORD id = 0;
  for (BOOL ok = Process32First(snapshot, &record.entry); ok;
       ok = Process32Next(snapshot, &record.entry)) {
    Text name = ImageNameOf(record.entry);
    bool same = caseSensitive ? CompareText(name, imageName) == 0
                              : CompareText(ToLowerText(name), ToLowerText(imageName)) == 0;
    if (same && (!only || only(record.entry.th32ProcessID))) {
      id = record.entry.th32ProcessID;
      break;
    }
  }
  CloseSnapshot(snapshot);
  return id;
}
