#include "host/zip/zip_layout.h"

#include <stdlib.h>

#include "host/text/memory.h"

namespace {

constexpr uint32_t kMaxBack = 0xFFFF;  // how far minizip looks for the end record

uint32_t Little32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Little64(const uint8_t* p) {
  return Little32(p) | (static_cast<uint64_t>(Little32(p + 4)) << 32);
}

// The last signature in the tail, at a position above 0 (0 means none).
uint64_t LastSignature(const uint8_t* tail, uint32_t length, uint64_t tailStart, uint8_t third,
                       uint8_t fourth) {
  for (uint32_t i = length >= 4 ? length - 4 + 1 : 0; i-- > 0;) {
    if (tail[i] == 0x50 && tail[i + 1] == 0x4B && tail[i + 2] == third && tail[i + 3] == fourth)
      return tailStart + i;
  }
  return 0;
}

// The central directory's start from a zip64 locator, or 0.
uint64_t Zip64DirectoryStart(ArchiveSource& source, uint64_t locator) {
  uint8_t record[20];
  if (!ReadArchiveAt(source, locator, record, sizeof record)) return 0;
  if (Little32(record + 4) != 0 || Little32(record + 16) != 1) return 0;
  uint64_t end64 = Little64(record + 8);
  uint8_t end[56];
  if (!ReadArchiveAt(source, end64, end, sizeof end) || Little32(end) != 0x06064B50) return 0;
  uint64_t directorySize = Little64(end + 40);
  return directorySize <= end64 ? end64 - directorySize : 0;
}

}  // namespace

uint64_t FindCentralDirectoryStart(ArchiveSource& source) {
  uint32_t back = source.size < kMaxBack ? static_cast<uint32_t>(source.size) : kMaxBack;
  uint64_t tailStart = source.size - back;
  auto* tail = static_cast<uint8_t*>(AllocBlock(back));
  uint64_t start = source.size;
  if (ReadArchiveAt(source, tailStart, tail, back)) {
    uint64_t locator = LastSignature(tail, back, tailStart, 0x06, 0x07);
    uint64_t zip64Start = locator ? Zip64DirectoryStart(source, locator) : 0;
    uint64_t end = LastSignature(tail, back, tailStart, 0x05, 0x06);
    uint8_t record[22];
    if (zip64Start) {
      start = zip64Start;
    } else if (end && ReadArchiveAt(source, end, record, sizeof record)) {
      uint32_t directorySize = Little32(record + 12);
      if (directorySize <= end) start = end - directorySize;
    }
  }
  FreeBlock(tail);
  return start;
}

EntryLayout::~EntryLayout() { FreeBlock(spans_); }

void EntryLayout::Add(uint64_t headerOffset, uint64_t dataEnd) {
  if (count_ == capacity_) {
    uint32_t capacity = capacity_ ? capacity_ * 2 : 64;
    auto* grown = static_cast<Span*>(AllocBlock(sizeof(Span) * capacity));
    for (uint32_t i = 0; i < count_; ++i) grown[i] = spans_[i];
    FreeBlock(spans_);
    spans_ = grown;
    capacity_ = capacity;
  }
  spans_[count_++] = Span{headerOffset, dataEnd};
}

int EntryLayout::ByHeader(const void* a, const void* b) {
  uint64_t first = static_cast<const Span*>(a)->header;
  uint64_t second = static_cast<const Span*>(b)->header;
  return (first > second) - (first < second);
}

// The C runtime's qsort rather than std::sort: the same order for a tenth of
// the code in the installer.
bool EntryLayout::FitsBefore(uint64_t limit) {
  qsort(spans_, count_, sizeof(Span), ByHeader);
  for (uint32_t i = 0; i < count_; ++i) {
    uint64_t next = i + 1 < count_ ? spans_[i + 1].header : limit;
    if (spans_[i].dataEnd > next || spans_[i].dataEnd > limit) return false;
  }
  return true;
}
