// One archive entry as the extraction sees it: its name, its Windows
// attributes mapped from the record's external attributes, and its times.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "host/text/text.h"

struct ZipEntryInfo {
  int32_t index = -1;
  Text name;  // the central record's name bytes, at most 259 of them
  uint32_t attributes = FILE_ATTRIBUTE_NORMAL;
  FILETIME creationTime = {};
  FILETIME lastAccessTime = {};
  FILETIME lastWriteTime = {};

  // Record fields that the checks before extraction look at.
  uint32_t nameLength = 0;  // as recorded; may exceed what `name` holds
  uint32_t flags = 0;
  uint32_t method = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint64_t headerOffset = 0;  // the local header, from the file's start
  uint64_t dataOffset = 0;    // the entry's data, from the file's start
};

inline bool IsDirectoryEntry(const ZipEntryInfo& info) {
  return (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The upper 16 bits are always read as a Unix mode, whatever host made the
// record: a clear owner-write bit makes the result read-only.
uint32_t MapExternalAttributes(uint32_t external);

// All three times from the record's DOS date and time, taken as they stand
// (no time-zone conversion); then the Unix times of the first "UT" block of
// the local extra field, where present, replace them.
void SetEntryTimes(ZipEntryInfo& info, uint32_t dosDateTime, const uint8_t* localExtra,
                   uint32_t extraSize);
