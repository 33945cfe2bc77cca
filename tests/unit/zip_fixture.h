// Archives made by the tests with minizip's writer, the byte positions of
// their records for patching damaged cases, and scratch folders.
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

std::string ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);

// A new empty folder under the temporary folder, removed with everything in
// it (read-only files too) when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

void RemoveTree(const std::string& path);
// Creates the folder and its missing parents.
bool EnsureFolder(const std::string& path);
// Names in a folder (without "." and ".."), sorted.
std::vector<std::string> ListFolder(const std::string& path);
