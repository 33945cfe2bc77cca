#include "host/file_calls.h"
#include "host/wide_text.h"

namespace {

void CopyName(const Text& name, char* out, size_t size) {
  size_t i = 0;
  const char* p = name.Str();
  for (; p[i] && i + 1 < size; ++i) out[i] = p[i];
  out[i] = 0;
}

void FoundFromWide(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA* found) {
  found->dwFileAttributes = wide.dwFileAttributes;
  found->ftCreationTime = wide.ftCreationTime;
  found->ftLastAccessTime = wide.ftLastAccessTime;
  found->ftLastWriteTime = wide.ftLastWriteTime;
  found->nFileSizeHigh = wide.nFileSizeHigh;
  found->nFileSizeLow = wide.nFileSizeLow;
  found->dwReserved0 = wide.dwReserved0;
  found->dwReserved1 = wide.dwReserved1;
  bool exact = false;
  Text name = TextFromWide(wide.cFileName, -1, &exact);
  bool shortExact = false;
  Text shortName = TextFromWide(wide.cAlternateFileName, -1, &shortExact);
  if (!exact && shortExact && !shortName.IsEmpty()) name = shortName;
  CopyName(name, found->cFileName, sizeof found->cFileName);
  CopyName(shortName, found->cAlternateFileName, sizeof found->cAlternateFileName);
}

}  // namespace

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

HANDLE FindFirstFile936(const char* pattern, WIN32_FIND_DATAA* found) {
  WIN32_FIND_DATAW wide = {};  // zeroed: Wine leaves dwReserved0 unwritten
  HANDLE search = FindFirstFileW(WideText(pattern).Ptr(), &wide);
  if (search != INVALID_HANDLE_VALUE) FoundFromWide(wide, found);
  return search;
}

BOOL FindNextFile936(HANDLE search, WIN32_FIND_DATAA* found) {
  WIN32_FIND_DATAW wide = {};
  if (!FindNextFileW(search, &wide)) return FALSE;
  FoundFromWide(wide, found);
  return TRUE;
}
