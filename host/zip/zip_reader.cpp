#include "host/zip/zip_reader.h"

#include <windows.h>

#include <new>

#include <minizip/unzip.h>

#include "host/held_folders.h"
#include "host/memory.h"
#include "host/zip/zip_layout.h"
#include "host/zip/zip_names.h"
#include "host/zip/zip_paths.h"
#include "host/zip/zip_source.h"

namespace {

constexpr uint32_t kBlockSize = 16384;
constexpr uint32_t kMaxLocalExtra = 0xFFFF;

}  // namespace

struct ZipReader {
  ArchiveSource source;
  const ZipFileSteps* steps = nullptr;
  unzFile archive = nullptr;
  Text destDir;
  Text rootDir;
  uint64_t entryCount = 0;
  int32_t position = -1;  // minizip's current entry; -1 when unknown
  bool entryOpen = false;
  ZipEntryInfo kept;  // index -1 until an entry has been read
  uint8_t localExtra[kMaxLocalExtra];
  uint8_t block[kBlockSize];
  // The folders the extraction made and wrote into, held as themselves
  // until it ends; a folder beyond the table is held while its file is
  // written.
  static constexpr int kMaxHeldFolders = 32;
  HANDLE heldFolders[kMaxHeldFolders];
  Text heldPaths[kMaxHeldFolders];
  int heldCount = 0;
};

namespace {

void CloseEntryData(ZipReader* reader) {
  if (reader->entryOpen) unzCloseCurrentFile(reader->archive);
  reader->entryOpen = false;
}

// The folder made (with the levels on its way) and held as itself (and
// judged, host/held_folders.h); *kept when the reader keeps it until it
// closes, else the caller lets it go. INVALID_HANDLE_VALUE when it cannot
// be held.
HANDLE HoldFolderMade(ZipReader* reader, const Text& folder, bool* kept) {
  *kept = true;
  for (int i = 0; i < reader->heldCount; ++i) {
    if (CompareText(reader->heldPaths[i], folder) == 0) return reader->heldFolders[i];
  }
  CreateDirectoryChain(folder);
  HANDLE held = HoldFolderItself(folder);
  if (held == INVALID_HANDLE_VALUE || reader->heldCount == ZipReader::kMaxHeldFolders) {
    *kept = false;
    return held;
  }
  reader->heldFolders[reader->heldCount] = held;
  reader->heldPaths[reader->heldCount++] = folder;
  return held;
}

bool MoveTo(ZipReader* reader, int32_t index) {
  if (reader->position < 0 || index < reader->position) {
    if (unzGoToFirstFile(reader->archive) != UNZ_OK) {
      reader->position = -1;
      return false;
    }
    reader->position = 0;
  }
  while (reader->position < index) {
    if (unzGoToNextFile(reader->archive) != UNZ_OK) {
      reader->position = -1;
      return false;
    }
    ++reader->position;
  }
  return true;
}

// Reads the current entry's record and its local header (which minizip
// compares with the record when the entry's data is opened). The data is
// left open.
bool ReadEntry(ZipReader* reader, int32_t index, ZipEntryInfo& info) {
  unz_file_info64 record;
  char name[kMaxPathBytes + 1];
  uint8_t centralExtra[kCentralExtraBytes];
  if (unzGetCurrentFileInfo64(reader->archive, &record, name, sizeof name, centralExtra,
                              sizeof centralExtra, nullptr, 0) != UNZ_OK)
    return false;
  // minizip leaves a name that fills the buffer unterminated.
  uint32_t nameBytes = record.size_filename < sizeof name ? record.size_filename : kMaxPathBytes;
  name[nameBytes] = 0;
  uint32_t centralExtraBytes =
      record.size_file_extra < sizeof centralExtra ? record.size_file_extra : 0;
  if (record.compression_method != 0 && record.compression_method != Z_DEFLATED) return false;
  if (unzOpenCurrentFile(reader->archive) != UNZ_OK) return false;
  reader->entryOpen = true;

  int extraSize = unzGetLocalExtrafield(reader->archive, nullptr, 0);
  if (extraSize < 0) return false;
  if (extraSize > 0 &&
      unzGetLocalExtrafield(reader->archive, reader->localExtra, sizeof reader->localExtra) !=
          extraSize)
    return false;

  info.index = index;
  info.name = EntryNameFromRecord(name, nameBytes, centralExtra, centralExtraBytes);
  info.attributes = MapExternalAttributes(record.external_fa);
  SetEntryTimes(info, record.dosDate, reader->localExtra, static_cast<uint32_t>(extraSize));
  info.nameLength = record.size_filename;
  info.flags = record.flag;
  info.method = record.compression_method;
  info.compressedSize = record.compressed_size;
  info.uncompressedSize = record.uncompressed_size;
  info.dataOffset = unzGetCurrentFileZStreamPos64(reader->archive);
  info.headerOffset = info.dataOffset - 30 - record.size_filename - extraSize;
  return true;
}

// What would make the entry unsafe to write under destDir.
bool IsSafeToExtract(const ZipReader* reader, const ZipEntryInfo& info) {
  if (info.nameLength > kMaxPathBytes) return false;
  if (info.compressedSize > reader->source.size) return false;
  if (info.flags & 1) return false;  // encrypted: no password can be given
  if (info.method == 0 && info.compressedSize < info.uncompressedSize) return false;
  if (!IsConfinedEntryName(info.name)) return false;
  Text path = EntryPath(reader->destDir, info.name);
  if (TextLength(path) > kMaxPathBytes) return false;
  return TextLength(reader->rootDir) + TextLength(info.name) <= kMaxPathBytes;
}

}  // namespace

void* OpenArchive(const ArchiveOrigin& origin, ArchiveSource& source) {
  zlib_filefunc64_def functions;
  if (origin.path) {
    PrepareArchiveSource(source, functions);
    return unzOpen2_64(origin.path, &functions);
  }
  PrepareMemorySource(source, functions, origin.bytes);
  return unzOpen2_64("", &functions);
}

ZipReader* OpenZipReader(const ArchiveOrigin& origin, TextRef destDir,
                         const ZipFileSteps& steps) {
  int destLength = TextLength(destDir);
  if (destLength == 0) return nullptr;
  // A slash byte is never part of a double-byte character; a backslash byte
  // may be, and then it is none.
  Text rootDir = destDir.p[destLength - 1] == '/' ? Text(destDir.p) : JoinPath(destDir, "");
  if (TextLength(rootDir) > kMaxPathBytes) return nullptr;

  auto* reader = new (AllocBlock(sizeof(ZipReader))) ZipReader;
  reader->steps = &steps;
  reader->destDir = Text(destDir.p);
  reader->rootDir = static_cast<Text&&>(rootDir);
  reader->archive = static_cast<unzFile>(OpenArchive(origin, reader->source));
  if (!reader->source.opened) {
    reader->~ZipReader();
    FreeBlock(reader);
    return nullptr;
  }
  // minizip closes the file itself when it cannot read the structure.
  if (reader->archive) {
    unz_global_info64 global;
    if (unzGetGlobalInfo64(reader->archive, &global) == UNZ_OK) reader->entryCount = global.number_entry;
    reader->position = 0;
  }
  return reader;
}

const ZipEntryInfo* GetEntryInfo(ZipReader* reader, int32_t index) {
  if (!reader || !reader->archive) return nullptr;
  CloseEntryData(reader);
  if (index < 0 || static_cast<uint64_t>(index) >= reader->entryCount) return nullptr;
  if (reader->kept.index == index) return &reader->kept;
  reader->kept.index = -1;
  if (!MoveTo(reader, index) || !ReadEntry(reader, index, reader->kept)) {
    reader->kept.index = -1;
    return nullptr;
  }
  return &reader->kept;
}

int32_t CountEntries(ZipReader* reader) {
  if (!reader || !reader->archive) return -1;
  EntryLayout layout;
  int32_t count = 0;
  while (count < INT32_MAX) {
    const ZipEntryInfo* info = GetEntryInfo(reader, count);
    if (!info) break;
    if (!IsSafeToExtract(reader, *info)) return -1;
    layout.Add(info->headerOffset, info->dataOffset + info->compressedSize);
    ++count;
  }
  if (!layout.FitsBefore(FindCentralDirectoryStart(reader->source))) return -1;
  return count;
}

bool ExtractEntryToFile(ZipReader* reader, int32_t index, TextRef path) {
  const ZipEntryInfo* info = GetEntryInfo(reader, index);
  if (!info) return false;
  int length = TextLength(path);
  if (length > kMaxPathBytes) return false;

  bool endsWithSeparator = (length && path.p[length - 1] == '/') || EndsWithBackslash(path);
  if (endsWithSeparator || IsDirectoryEntry(*info)) {
    Text folder = JoinText(reader->rootDir, info->name);
    while (EndsWithBackslash(folder)) folder = LeftText(folder, TextLength(folder) - 1);
    if (TextLength(folder) <= kMaxPathBytes) {
      bool kept = false;
      HANDLE held = HoldFolderMade(reader, folder, &kept);
      if (held != INVALID_HANDLE_VALUE && !kept) CloseHandle(held);
    }
    return true;
  }

  int cut = LastBackslash(path.p, length);
  if (cut <= 0) return false;
  // The file is made and written in a folder held as itself.
  bool kept = false;
  HANDLE held = HoldFolderMade(reader, Text(path.p, static_cast<size_t>(cut)), &kept);
  if (held == INVALID_HANDLE_VALUE) return false;
  const ZipFileSteps& steps = *reader->steps;
  HANDLE file = steps.create(path.p, info->attributes);
  if (file == INVALID_HANDLE_VALUE) {
    if (!kept) CloseHandle(held);
    return false;
  }

  bool ok = unzOpenCurrentFile(reader->archive) == UNZ_OK;
  reader->entryOpen = ok;
  while (ok) {
    int got = unzReadCurrentFile(reader->archive, reader->block, kBlockSize);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = steps.write(file, reader->block, static_cast<DWORD>(got));
  }
  bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
  if (ok && onDisk) SetFileTime(file, &info->creationTime, &info->lastAccessTime, &info->lastWriteTime);
  // Written through to the disk before the caller goes on: an installation
  // lets the old configuration go only after every new file is there.
  if (ok && onDisk) ok = steps.flush(file);
  steps.close(file);
  if (!kept) CloseHandle(held);
  CloseEntryData(reader);  // its CRC-32 verdict is not consulted
  return ok;
}

void CloseZipReader(ZipReader* reader) {
  if (!reader) return;
  if (reader->archive) {
    CloseEntryData(reader);
    unzClose(reader->archive);
  }
  while (reader->heldCount > 0) CloseHandle(reader->heldFolders[--reader->heldCount]);
  reader->~ZipReader();
  FreeBlock(reader);
}
