#include "host/files/file_calls.h"
#include "host/text/wide_text.h"

namespace {

// A name goes into a record's field whole or not at all: a name cut short
// (perhaps inside a character) would name another file.
bool CopyName(const Text& name, char* out, size_t size) {
  size_t length = static_cast<size_t>(TextLength(name));
  if (length + 1 > size) return false;
  const char* p = name.Str();
  for (size_t i = 0; i < length; ++i) out[i] = p[i];
  out[length] = 0;
  return true;
}

}  // namespace

bool FindDataFromWide(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA* found) {
  found->dwFileAttributes = wide.dwFileAttributes;
  found->ftCreationTime = wide.ftCreationTime;
  found->ftLastAccessTime = wide.ftLastAccessTime;
  found->ftLastWriteTime = wide.ftLastWriteTime;
  found->nFileSizeHigh = wide.nFileSizeHigh;
  found->nFileSizeLow = wide.nFileSizeLow;
  found->dwReserved0 = wide.dwReserved0;
  found->dwReserved1 = wide.dwReserved1;
  // The rule of every path that comes from Windows (PathFromWide); a name
  // that cannot be carried keeps "?" for what the code page lacks, which
  // names no file.
  Text name = CarriedName(wide.cFileName, -1, wide.cAlternateFileName, -1);
  if (name.IsEmpty()) name = TextFromWide(wide.cFileName);
  Text shortName = TextFromWide(wide.cAlternateFileName);
  // A short name that does not fit is left out, as for an entry that has
  // none; the name itself must be there.
  if (!CopyName(shortName, found->cAlternateFileName, sizeof found->cAlternateFileName)) {
    found->cAlternateFileName[0] = 0;
  }
  if (CopyName(name, found->cFileName, sizeof found->cFileName)) return true;
  found->cFileName[0] = 0;
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return false;
}

HANDLE CreateFile936(const char* path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags) {
  return CreateFileW(WideText(path).Ptr(), access, share, nullptr, disposition, flags, nullptr);
}

BOOL DeleteFile936(const char* path) { return DeleteFileW(WideText(path).Ptr()); }

BOOL RemoveDirectory936(const char* path) { return RemoveDirectoryW(WideText(path).Ptr()); }

BOOL CreateDirectory936(const char* path) {
  return CreateDirectoryW(WideText(path).Ptr(), nullptr);
}

DWORD GetFileAttributes936(const char* path) {
  return GetFileAttributesW(WideText(path).Ptr());
}

BOOL SetFileAttributes936(const char* path, DWORD attributes) {
  return SetFileAttributesW(WideText(path).Ptr(), attributes);
}

BOOL MoveFile936(const char* from, const char* to) {
  return MoveFileW(WideText(from).Ptr(), WideText(to).Ptr());
}

BOOL CopyFile936(const char* from, const char* to, BOOL failIfExists) {
  return CopyFileW(WideText(from).Ptr(), WideText(to).Ptr(), failIfExists);
}

HANDLE FindFirstFile936(const char* pattern, WIN32_FIND_DATAA* found, WIN32_FIND_DATAW* wide) {
  WIN32_FIND_DATAW record = {};  // zeroed: Wine leaves dwReserved0 unwritten
  HANDLE search = FindFirstFileW(WideText(pattern).Ptr(), &record);
  if (wide) *wide = record;
  if (search == INVALID_HANDLE_VALUE || FindDataFromWide(record, found)) return search;
  FindClose(search);
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return INVALID_HANDLE_VALUE;
}

BOOL FindNextFile936(HANDLE search, WIN32_FIND_DATAA* found, WIN32_FIND_DATAW* wide) {
  WIN32_FIND_DATAW record = {};
  if (!FindNextFileW(search, &record)) return FALSE;
  if (wide) *wide = record;
  return FindDataFromWide(record, found);
}
