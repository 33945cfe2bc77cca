#include "zip_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <minizip/zip.h>

FixtureEntry FolderEntry(const std::string& name) {
  FixtureEntry entry;
  entry.name = name;
  entry.method = 0;
  entry.external = 0x10;
  return entry;
}

std::vector<FixtureEntry> ConfigurationEntries(int files) {
  std::vector<FixtureEntry> entries{FolderEntry("configuration/")};
  for (int i = 0; i < files; ++i) {
    FixtureEntry entry;
    entry.name = "configuration/file" + std::to_string(i) + ".cfg";
    // Each file gets its own text and length: file 0 has 8 characters and 40 times 'a', file 1 has
    // 8 and 47 times 'b'.
    entry.data = "entry " + std::to_string(i) + " " + std::string(40 + i * 7, 'a' + i % 26);
    entry.dosDateTime += static_cast<uint32_t>(i);  // two seconds apart
    entries.push_back(entry);
  }
  return entries;
}

std::string BuildZip(const std::vector<FixtureEntry>& entries) {
  static std::atomic<int> counter{0};
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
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
    zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info,
                            entry.localExtra.empty() ? nullptr : entry.localExtra.data(),
                            static_cast<uInt>(entry.localExtra.size()),
                            entry.centralExtra.empty() ? nullptr : entry.centralExtra.data(),
                            static_cast<uInt>(entry.centralExtra.size()), nullptr, entry.method,
                            Z_DEFAULT_COMPRESSION, entry.raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                            Z_DEFAULT_STRATEGY, entry.password, crc, 20, 0, 0);
    zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
    if (entry.raw) {
      zipCloseFileInZipRaw(zip, entry.rawSize, entry.rawCrc);
    } else {
      zipCloseFileInZip(zip);
    }
  }
  zipClose(zip, nullptr);
  std::string bytes = ReadBytes(path);
  DeleteFileA(path.c_str());
  return bytes;
}

uint32_t Get16(const std::string& bytes, size_t at) {
  // Without the casts a byte from 80 up could be negative and spoil the upper bits.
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
  // Holds for archives without a comment, where the 22-byte end record is the last thing in the
  // file.
  records.endRecord = zip.size() - 22;
  size_t at = Get32(zip, records.endRecord + kEndDirectoryOffset);
  uint32_t count = Get16(zip, records.endRecord + kEndEntries);
  // The bound keeps the fixed part of each record inside the data when the count promises too
  // many.
  for (uint32_t i = 0; i < count && at + 46 <= zip.size(); ++i) {
    records.central.push_back(at);
    records.local.push_back(Get32(zip, at + kCentralLocalOffset));
    // Name, extra field and comment follow the fixed 46 bytes; with only the name "configuration/"
    // a record takes 60.
    at += 46 + Get16(zip, at + kCentralNameLength) + Get16(zip, at + kCentralExtraLength) +
          Get16(zip, at + 32);
  }
  return records;
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
  fclose(f);
  return bytes;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  path_ = std::string(folder) + "zip-test-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(counter++);
  RemoveTree(path_);
  CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTree(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (!DeleteFileA(path.c_str())) RemoveDirectoryA(path.c_str());
    return;
  }
  for (const std::string& name : ListFolder(path)) RemoveTree(path + "\\" + name);
  RemoveDirectoryA(path.c_str());
}

bool EnsureFolder(const std::string& path) {
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryA(path.c_str(), nullptr);
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
