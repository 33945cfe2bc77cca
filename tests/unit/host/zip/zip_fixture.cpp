/*
 * Builds zip archives in memory for the tests and locates their records so that single fields can
 * be read or overwritten. Entry descriptions go through minizip into a temporary file, whose bytes
 * come back as a string. FindRecords turns those bytes into record positions, to which the
 * header's field offsets are added for the Get and Put helpers.
 */
#include "zip_fixture.h"

#include <zlib.h>

#include <atomic>

#include <minizip/zip.h>

#include "support/files.h"

FixtureEntry FolderEntry(const std::string& name) {
  FixtureEntry entry;
  entry.name = name;
  entry.method = 0;
  entry.external = 0x10;
  return entry;
}

FixtureEntry FileEntry(const std::string& name, const std::string& data, int method) {
  FixtureEntry entry;
  entry.name = name;
  entry.data = data;
  entry.method = method;
  return entry;
}

std::vector<FixtureEntry> ConfigurationEntries(int files) {
  std::vector<FixtureEntry> entries{FolderEntry("configuration/")};
  for (int i = 0; i < files; ++i) {
    FixtureEntry entry;
    entry.name = "configuration/file" + std::to_string(i) + ".cfg";
    // Size and letter vary with the index: file 2 holds "entry 2 " and 54 times 'c'.
    entry.data = "entry " + std::to_string(i) + " " + std::string(40 + i * 7, 'a' + i % 26);
    entry.dosDateTime += static_cast<uint32_t>(i);  // two seconds apart
    entries.push_back(entry);
  }
  return entries;
}

// Returns an empty string when the temporary archive cannot be created.
std::string BuildZip(const std::vector<FixtureEntry>& entries) {
  static std::atomic<int> counter{0};
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  // Process id and counter together keep test processes and threads running at once from sharing a
  // path.
  std::string path = std::string(folder) + "fixture-" + std::to_string(GetCurrentProcessId()) +
                     "-" + std::to_string(counter++) + ".zip";
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return {};
  for (const FixtureEntry& entry : entries) {
    zip_fileinfo info{};
    info.dosDate = entry.dosDateTime;
    info.external_fa = entry.external;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                      static_cast<uInt>(entry.data.size()));
    // Negative window bits give bare deflate data without a zlib header, as zip requires. The CRC
    // is passed up front because minizip needs it for the encryption header when a password is
    // set.
    zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info,
                            entry.localExtra.empty() ? nullptr : entry.localExtra.data(),
                            static_cast<uInt>(entry.localExtra.size()),
                            entry.centralExtra.empty() ? nullptr : entry.centralExtra.data(),
                            static_cast<uInt>(entry.centralExtra.size()), nullptr, entry.method,
                            Z_DEFAULT_COMPRESSION, entry.raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                            Z_DEFAULT_STRATEGY, entry.password, crc, 20, 0, 0);
    zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
    if (entry.raw) {
      // In raw mode minizip never sees the uncompressed data, so its size and CRC must be
      // supplied.
      zipCloseFileInZipRaw(zip, entry.rawSize, entry.rawCrc);
    } else {
      zipCloseFileInZip(zip);
    }
  }
  // Closing writes the central directory, so it must precede the read.
  zipClose(zip, nullptr);
  std::string bytes = ReadWholeFile(path);
  DeleteFileA(path.c_str());
  return bytes;
}

uint32_t Get16(const std::string& bytes, size_t at) {
  // Without the unsigned casts a byte such as 0xFF could sign-extend and spoil the higher bits.
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

uint32_t Get32(const std::string& bytes, size_t at) {
  return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

void Put16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

ZipRecords FindRecords(const std::string& zip) {
  ZipRecords records;
  if (zip.size() < 22) return records;
  // The end record is 22 bytes when no archive comment follows it.
  records.endRecord = zip.size() - 22;
  size_t at = Get32(zip, records.endRecord + kEndDirectoryOffset);
  uint32_t count = Get16(zip, records.endRecord + kEndEntries);
  for (uint32_t i = 0; i < count && at + 46 <= zip.size(); ++i) {
    records.central.push_back(at);
    records.local.push_back(Get32(zip, at + kCentralLocalOffset));
    // Name, extra field and comment (length at 32) follow the 46 fixed bytes; "configuration/"
    // without the latter two takes 60.
    at += 46 + Get16(zip, at + kCentralNameLength) + Get16(zip, at + kCentralExtraLength) +
          Get16(zip, at + 32);
  }
  return records;
}
