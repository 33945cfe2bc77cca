// Where each entry's data lies in the archive file. An entry whose recorded
// sizes reach into the next local header or the central directory (stored
// data shorter than recorded, edited sizes, entries sharing their bytes)
// would extract another record's bytes as its own; such archives are refused
// before anything is written.
#pragma once
#include <stdint.h>

#include "host/zip/zip_source.h"

// Where the central directory starts, found from the end-of-central-directory
// record the way minizip finds it; the file's size when that fails.
uint64_t FindCentralDirectoryStart(ArchiveSource& source);

class EntryLayout {
 public:
  EntryLayout() = default;
  EntryLayout(const EntryLayout&) = delete;
  EntryLayout& operator=(const EntryLayout&) = delete;
  ~EntryLayout();

  void Add(uint64_t headerOffset, uint64_t dataEnd);
  // Every entry's data ends before the next local header and before `limit`.
  bool FitsBefore(uint64_t limit);

 private:
  struct Span {
    uint64_t header;
    uint64_t dataEnd;
  };
  static int ByHeader(const void* a, const void* b);  // for qsort
  Span* spans_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};
