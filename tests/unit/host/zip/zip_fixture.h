// Archives made by the tests with minizip's writer, and the byte positions
// of their records for patching damaged cases.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

struct FixtureEntry {
  std::string name;  // code page 936 bytes
  std::string data;
  int method = 8;            // 0 stored, 8 deflate
  uint32_t external = 0x20;  // external attributes as recorded
  uint32_t dosDateTime = 0x5A8C6B2E;  // 2025-04-12 13:25:28
  std::string localExtra;
  std::string centralExtra;
  const char* password = nullptr;  // encrypts the entry
  // `data` is already compressed with `method`: these are recorded for it.
  bool raw = false;
  uint32_t rawCrc = 0;
  uint32_t rawSize = 0;
};

// A folder entry as the shipped archives carry it.
FixtureEntry FolderEntry(const std::string& name);
// A file entry with its data, deflated unless another method is given.
FixtureEntry FileEntry(const std::string& name, const std::string& data, int method = 8);
// n files "configuration/file<i>.cfg" after the folder entry "configuration/".
std::vector<FixtureEntry> ConfigurationEntries(int files);

std::string BuildZip(const std::vector<FixtureEntry>& entries);

// Where each record of an archive lies (archives without a comment).
struct ZipRecords {
  size_t endRecord = 0;
  std::vector<size_t> central;  // central-directory records, in order
  std::vector<size_t> local;    // local headers, in central-directory order
};
ZipRecords FindRecords(const std::string& zip);

uint32_t Get16(const std::string& bytes, size_t at);
uint32_t Get32(const std::string& bytes, size_t at);
void Put16(std::string& bytes, size_t at, uint32_t value);
void Put32(std::string& bytes, size_t at, uint32_t value);
// Field offsets inside the records.
constexpr size_t kLocalMethod = 8, kLocalCrc = 14, kLocalCompressed = 18,
                 kLocalUncompressed = 22, kLocalNameLength = 26, kLocalExtraLength = 28,
                 kLocalHeaderSize = 30;
constexpr size_t kCentralMethod = 10, kCentralDosTime = 12, kCentralCrc = 16,
                 kCentralCompressed = 20, kCentralUncompressed = 24, kCentralNameLength = 28,
                 kCentralExtraLength = 30, kCentralExternal = 38, kCentralLocalOffset = 42;
constexpr size_t kEndEntries = 10, kEndDirectorySize = 12, kEndDirectoryOffset = 16;
