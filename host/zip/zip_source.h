// The archive file as minizip reads it: the Win32 file functions (CreateFileW
// with the name converted from code page 936, ReadFile) with a small
// read-ahead in front. minizip's own iowin32 is not linked: it would convert
// names in the system's code page. minizip reads headers a field at a time, and
// under Wine every ReadFile is a round trip to the server; the read-ahead
// turns the dozens of reads per entry into one. Reads of a block or more go
// straight to the file.
#pragma once
#include <stdint.h>

#include <minizip/ioapi.h>

#include "host/text/text.h"

struct ArchiveSource {
  static constexpr uint32_t kWindowSize = 8192;
  struct Window {
    uint64_t start;
    uint32_t length;
    uint32_t lastUse;
    uint8_t bytes[kWindowSize];
  };

  const uint8_t* memory;     // the archive's bytes, when it is read from memory
  void* handle;              // the open file, null until opened and after closing
  bool opened;               // the file was opened (minizip may have closed it since)
  uint64_t size;
  uint64_t position;
  uint32_t clock;
  Window windows[2];
};

// Fills `functions` for unzOpen2_64 so that minizip reads through `source`,
// which must stay in place until minizip has closed the archive.
void PrepareArchiveSource(ArchiveSource& source, zlib_filefunc64_def& functions);
// The same for an archive in memory, which must stay in place as long; the
// name handed to unzOpen2_64 is then not used.
void PrepareMemorySource(ArchiveSource& source, zlib_filefunc64_def& functions, ByteView archive);
// Reads exactly `count` bytes at `offset` of the open archive.
bool ReadArchiveAt(ArchiveSource& source, uint64_t offset, void* buffer, uint32_t count);
