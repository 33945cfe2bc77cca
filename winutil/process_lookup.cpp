#include "winutil/process_lookup.h"

#include <tlhelp32.h>

#include "host/wide_text.h"

namespace {

// The record handed to Process32First/Next: the platform's layout with the
// size that each routine announces in dwSize.
template <size_t kSize>
union ProcessRecord {
  static_assert(sizeof(PROCESSENTRY32W) <= kSize, "the platform's record must fit");
  PROCESSENTRY32W entry;
  unsigned char room[kSize];
};

// Names take part in comparisons with at most this many bytes.
constexpr size_t kImageNameField = 256;

// The name read in UTF-16 and compared in code page 936, whatever the
// system's ANSI code page.
Text ImageNameOf(const PROCESSENTRY32W& entry) {
  int length = 0;
  while (length < MAX_PATH && entry.szExeFile[length]) ++length;
  return LeftText(TextFromWide(entry.szExeFile, length), static_cast<int>(kImageNameField));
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
  BOOL ok = Process32FirstW(snapshot, &record.entry);
  if (!caseSensitive) imageName = ToLowerText(imageName);
  bool found = false;
  while (ok && !found) {
    Text name = ImageNameOf(record.entry);
    found = CompareText(imageName, caseSensitive ? name : ToLowerText(name)) == 0 &&
            (!only || only(record.entry.th32ProcessID));
    if (!found) ok = Process32NextW(snapshot, &record.entry);
  }
  CloseSnapshot(snapshot);
  return found;
}

DWORD FindProcessId(TextRef imageName, bool caseSensitive, ProcessFilter only) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (!snapshot) return 0;
  ProcessRecord<1024> record = {};
  record.entry.dwSize = sizeof record;
  DWORD id = 0;
  for (BOOL ok = Process32FirstW(snapshot, &record.entry); ok;
       ok = Process32NextW(snapshot, &record.entry)) {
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
