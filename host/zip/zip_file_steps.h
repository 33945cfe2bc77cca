// The file steps of writing one extracted entry, as a table: a flush that
// fails (a pulled USB stick, a failing disk) cannot be brought about on a
// test machine, yet the extraction must treat it as a failed entry.
#pragma once
#include <windows.h>

struct ZipFileSteps {
  // CreateFile of a new file for writing, without sharing; INVALID_HANDLE_VALUE
  // on failure, also when an entry of the name is there.
  HANDLE (*create)(const char* path, DWORD attributes);
  // Writes all `size` bytes or fails.
  bool (*write)(HANDLE file, const void* data, DWORD size);
  // Forces the file's data and its size out of the cache onto the disk, so
  // that what follows (the old configuration let go) never outruns it.
  bool (*flush)(HANDLE file);
  void (*close)(HANDLE file);
};

// The steps on the running system.
const ZipFileSteps& SystemZipFileSteps();
