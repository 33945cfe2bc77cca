#include "host/zip/zip_verify.h"

#include <windows.h>

#include <minizip/unzip.h>

#include "host/files/file_calls.h"
#include "host/text/path_chars.h"
#include "host/zip/zip_entry_info.h"
#include "host/zip/zip_names.h"
#include "host/zip/zip_paths.h"
#include "host/zip/zip_reader.h"
#include "host/zip/zip_source.h"

namespace {

constexpr DWORD kBlockSize = 16384;

// An open archive, closed on every way out.
class ArchiveView {
 public:
  explicit ArchiveView(const ArchiveOrigin& origin)
      : archive_(static_cast<unzFile>(OpenArchive(origin, source_))) {}
  ~ArchiveView() {
    if (archive_) unzClose(archive_);
  }
  ArchiveView(const ArchiveView&) = delete;
  ArchiveView& operator=(const ArchiveView&) = delete;
  unzFile Get() const { return archive_; }

 private:
  ArchiveSource source_;
  unzFile archive_ = nullptr;
};

bool FileMatches(const Text& path, uint64_t size, uint32_t crc) {
  HANDLE file =
      CreateFile936(path.Str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return false;
  uint8_t block[kBlockSize];  // on the stack: a static one would take 16 KB of the file
  uint64_t total = 0;
  uLong sum = crc32(0, nullptr, 0);
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, block, kBlockSize, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    sum = crc32(sum, block, got);
    total += got;
  }
  CloseHandle(file);
  return ok && total == size && sum == crc;
}

bool EntryMatches(unzFile archive, TextRef destDir) {
  unz_file_info64 record;
  char field[kMaxPathBytes + 1];
  uint8_t centralExtra[kCentralExtraBytes];
  if (unzGetCurrentFileInfo64(archive, &record, field, sizeof field, centralExtra,
                              sizeof centralExtra, nullptr, 0) != UNZ_OK ||
      record.size_filename > kMaxPathBytes)
    return false;
  if (record.size_filename == 0) return false;
  field[record.size_filename] = 0;
  uint32_t centralExtraBytes =
      record.size_file_extra < sizeof centralExtra ? record.size_file_extra : 0;
  // The name that the extraction used.
  Text name = EntryNameFromRecord(field, record.size_filename, centralExtra, centralExtraBytes);
  if (!IsConfinedEntryName(name)) return false;
  Text path = EntryPath(destDir, name);
  DWORD attributes = GetFileAttributes936(path.Str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // The extraction makes a folder for a name that ends with a separator too.
  bool folderEntry = (MapExternalAttributes(static_cast<uint32_t>(record.external_fa)) &
                      FILE_ATTRIBUTE_DIRECTORY) != 0 ||
                     EndsWithBackslash(path);
  bool folderOnDisk = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folderEntry || folderOnDisk) return folderEntry && folderOnDisk;
  return FileMatches(path, record.uncompressed_size, static_cast<uint32_t>(record.crc));
}

bool EveryEntryMatches(const ArchiveOrigin& origin, TextRef destDir) {
  if (TextLength(destDir) == 0) return false;
  ArchiveView archive(origin);
  if (!archive.Get()) return false;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(archive.Get(), &global) != UNZ_OK || global.number_entry == 0) {
    return false;
  }
  uint64_t seen = 0;
  for (int step = unzGoToFirstFile(archive.Get()); step == UNZ_OK;
       step = unzGoToNextFile(archive.Get())) {
    if (!EntryMatches(archive.Get(), destDir)) return false;
    ++seen;
  }
  return seen == global.number_entry;
}

}  // namespace

bool ExtractedFilesMatch(TextRef archivePath, TextRef destDir) {
  return EveryEntryMatches(ArchiveOrigin::File(archivePath), destDir);
}

bool ExtractedFilesMatch(ByteView archive, TextRef destDir) {
  return EveryEntryMatches(ArchiveOrigin::Memory(archive), destDir);
}
