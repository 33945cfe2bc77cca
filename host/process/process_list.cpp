#include "host/process/process_list.h"

#include <tlhelp32.h>

#include "host/text/wide_text.h"

namespace {

// Process32FirstW/NextW write the platform's record: its layout, with room
// to spare for a platform that announces a larger one.
template <size_t kSize>
union ProcessRecord {
  static_assert(sizeof(PROCESSENTRY32W) <= kSize, "the platform's record must fit");
  PROCESSENTRY32W entry;
  unsigned char room[kSize];
};

// szExeFile up to its zero, at most MAX_PATH characters.
int ImageNameLength(const PROCESSENTRY32W& entry) {
  int length = 0;
  while (length < MAX_PATH && entry.szExeFile[length]) ++length;
  return length;
}

int WideLength(const wchar_t* s) {
  int length = 0;
  while (s[length]) ++length;
  return length;
}

// Calls visit(entry) for each listed process until it returns false.
template <typename Visit>
void ForEachProcess(Visit visit) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // Failure is INVALID_HANDLE_VALUE, which is also this process's own
  // pseudo handle: nothing to list or close then.
  if (snapshot == INVALID_HANDLE_VALUE) return;
  ProcessRecord<1024> record = {};
  record.entry.dwSize = sizeof record;
  for (BOOL ok = Process32FirstW(snapshot, &record.entry); ok && visit(record.entry);
       ok = Process32NextW(snapshot, &record.entry)) {
  }
  CloseHandle(snapshot);
}

}  // namespace

// False when it cannot be mapped: then nothing matches it.
bool UpperCaseName(const wchar_t* name, int length, wchar_t* upper, int room) {
  if (length == 0) return true;
  return LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name, length, upper, room) == length;
}

bool SameWideName(const wchar_t* a, int aLength, const wchar_t* b, int bLength,
                  bool caseSensitive) {
  if (aLength != bLength || aLength > kMaxComparedName) return false;
  if (caseSensitive) return wmemcmp(a, b, aLength) == 0;
  wchar_t upperA[kMaxComparedName], upperB[kMaxComparedName];
  if (!UpperCaseName(a, aLength, upperA, kMaxComparedName) ||
      !UpperCaseName(b, bLength, upperB, kMaxComparedName)) {
    return false;
  }
  for (int i = 0; i < aLength; ++i) {
    if (upperA[i] != upperB[i]) return false;
  }
  return true;
}

bool SameImageName(TextRef a, TextRef b) {
  WideText wideA(a), wideB(b);
  return SameWideName(wideA.Str(), WideLength(wideA.Str()), wideB.Str(), WideLength(wideB.Str()),
                      false);
}

int ListProcessesNamed(TextRef imageName, ProcessFilter only, DWORD* ids, int capacity,
                       bool caseSensitive) {
  if (TextLength(imageName) == 0 || capacity <= 0) return 0;
  WideText wide(imageName);
  const int wideLength = WideLength(wide.Str());
  int count = 0;
  ForEachProcess([&](const PROCESSENTRY32W& entry) {
    int length = ImageNameLength(entry);
    bool named = SameWideName(entry.szExeFile, length, wide.Str(), wideLength, caseSensitive);
    if (named && (!only || only(entry.th32ProcessID))) ids[count++] = entry.th32ProcessID;
    return count < capacity;
  });
  return count;
}

Text ProcessImageName(DWORD processId) {
  Text name;
  ForEachProcess([&](const PROCESSENTRY32W& entry) {
    if (entry.th32ProcessID != processId) return true;
    name = TextFromWide(entry.szExeFile, ImageNameLength(entry));
    return false;
  });
  return name;
}
