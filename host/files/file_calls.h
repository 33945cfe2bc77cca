// The file system calls of Windows with code-page-936 names: each converts
// its names to UTF-16 and calls the wide (W) function, so a name means the
// same file whatever the system's ANSI code page. Arguments and results are
// those of the Windows function of the same name without the suffix.
#pragma once
#include <windows.h>

HANDLE CreateFile936(const char* path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags);
BOOL DeleteFile936(const char* path);
BOOL RemoveDirectory936(const char* path);
BOOL CreateDirectory936(const char* path);
DWORD GetFileAttributes936(const char* path);
BOOL SetFileAttributes936(const char* path, DWORD attributes);
BOOL MoveFile936(const char* from, const char* to);
BOOL CopyFile936(const char* from, const char* to, BOOL failIfExists);

// Folder listings, with the names in code page 936. A name that the code
// page lacks a character of is given as the entry's short (8.3) name when
// that one converts exactly, as Windows itself offers for such names; else
// with "?" for the missing characters, which names no file: acting on it
// then fails, as it should. `found` is filled as FindFirstFileA fills it,
// dwReserved0 (the reparse tag) included. A name is never cut: an entry
// whose name does not fit cFileName in code page 936 ends the listing as a
// failure with ERROR_FILENAME_EXCED_RANGE (FindFirstFile936 then closes the
// search itself), so that a caller that must see every entry fails, where
// ERROR_NO_MORE_FILES says that it has seen them all. `wide` (when given)
// receives the record as Windows gave it: the entry's long name in full,
// for comparing and naming it in UTF-16 where its carried name is the short
// one.
HANDLE FindFirstFile936(const char* pattern, WIN32_FIND_DATAA* found,
                        WIN32_FIND_DATAW* wide = nullptr);
BOOL FindNextFile936(HANDLE search, WIN32_FIND_DATAA* found, WIN32_FIND_DATAW* wide = nullptr);
// The record of one listed entry as those two give it. False, with
// ERROR_FILENAME_EXCED_RANGE, when its name in code page 936 does not fit
// cFileName (a name of 255 UTF-16 characters may take 510 bytes); a short
// name that does not fit cAlternateFileName is left out.
bool FindDataFromWide(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA* found);
