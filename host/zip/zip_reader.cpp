#include "host/zip/zip_reader.h"

#include <windows.h>

#include <new>

#include <minizip/unzip.h>

#include "host/files/file_calls.h"
#include "host/files/held_folders.h"
#include "host/files/path_levels.h"
#include "host/text/memory.h"
#include "host/zip/zip_layout.h"
#include "host/zip/zip_names.h"
#include "host/zip/zip_paths.h"
#include "host/zip/zip_source.h"

namespace {

constexpr uint32_t kBlockSize = 16384;
constexpr uint32_t kMaxLocalExtra = 0xFFFF;

struct HeldFolder {
  HANDLE handle;
  Text path;
  HeldFolder* next;
};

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
  // Every folder below the root that the extraction made or wrote into,
  // held as itself until it ends (newest first).
  HeldFolder* held = nullptr;
};

namespace {

// False when data read to its end does not match its CRC-32 (minizip
// compares them as it closes the data).
bool CloseEntryData(ZipReader* reader) {
  bool open = reader->entryOpen;
  reader->entryOpen = false;
  return !open || unzCloseCurrentFile(reader->archive) == UNZ_OK;
}

// Each level from the first below the root down to the folder, made where
// it is missing and held as itself (and judged, host/files/held_folders.h) until
// the reader closes: no folder on the way is ever left unheld. False when a
// level cannot be made or held.
bool HoldFoldersDownTo(ZipReader* reader, TextRef folder) {
  const int rootLength = TextLength(reader->rootDir);
  return ForEachDirectoryLevel(folder, [&](const Text& level) {
    int length = TextLength(level) - 1;  // without its backslash
    if (length < rootLength) return true;
    Text path(level.Str(), static_cast<size_t>(length));
    for (HeldFolder* known = reader->held; known; known = known->next) {
      if (CompareText(known->path, path) == 0) return true;
    }
    if (!CreateDirectory936(path.Ptr()) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    HANDLE handle = HoldFolderItself(path);
    if (handle == INVALID_HANDLE_VALUE) return false;
    reader->held = new (AllocBlock(sizeof(HeldFolder)))
        HeldFolder{handle, static_cast<Text&&>(path), reader->held};
    return true;
  });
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
  // Names that cannot be carried: an empty one, one with a NUL byte, and a
  // UTF-8 name (flag bit 11) that is not plain ASCII, since names are taken
  // for code page 936 bytes here (plain ASCII reads the same both ways).
  if (nameBytes == 0) return false;
  const uint8_t highest = (record.flag & 0x800) ? 0x7F : 0xFF;
  for (uint32_t i = 0; i < nameBytes; ++i) {
    uint8_t byte = static_cast<uint8_t>(name[i]);
    if (byte == 0 || byte > highest) return false;
  }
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
  // A directory that counts no entry, behind a local header, holds nothing
  // that could be extracted whole.
  if (!reader || !reader->archive || reader->entryCount - 1 >= INT32_MAX) return -1;
  EntryLayout layout;
  const int32_t count = static_cast<int32_t>(reader->entryCount);
  for (int32_t index = 0; index < count; ++index) {
    const ZipEntryInfo* info = GetEntryInfo(reader, index);
    if (!info || !IsSafeToExtract(reader, *info)) return -1;
    layout.Add(info->headerOffset, info->dataOffset + info->compressedSize);
  }
  if (!layout.FitsBefore(FindCentralDirectoryStart(reader->source))) return -1;
  return count;
}

bool ExtractEntryToFile(ZipReader* reader, int32_t index, TextRef path) {
  const ZipEntryInfo* info = GetEntryInfo(reader, index);
  if (!info) return false;
  int length = TextLength(path);
  if (length > kMaxPathBytes) return false;

  if (IsDirectoryEntry(*info)) return HoldFoldersDownTo(reader, path);
  if ((length && path.p[length - 1] == '/') || EndsWithBackslash(path)) {
    // A file entry named like a folder (some tools record folders without
    // the folder attribute) is a folder entry too: a name that ends with a
    // separator can name nothing else.
    return HoldFoldersDownTo(reader, Text(path.p, static_cast<size_t>(length - 1)));
  }

  int cut = LastBackslash(path.p, length);
  if (cut <= 0) return false;
  // The file is made and written in a folder held as itself.
  if (!HoldFoldersDownTo(reader, Text(path.p, static_cast<size_t>(cut)))) return false;
  const ZipFileSteps& steps = *reader->steps;
  HANDLE file = steps.create(path.p, info->attributes);
  if (file == INVALID_HANDLE_VALUE) return false;

  bool ok = unzOpenCurrentFile(reader->archive) == UNZ_OK;
  reader->entryOpen = ok;
  uint64_t written = 0;
  while (ok) {
    int got = unzReadCurrentFile(reader->archive, reader->block, kBlockSize);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = steps.write(file, reader->block, static_cast<DWORD>(got));
    written += static_cast<uint32_t>(got);
  }
  // Data that ends before its recorded size, or does not match its CRC-32,
  // fails the entry as data that cannot be decoded does.
  ok = CloseEntryData(reader) && ok && written == info->uncompressedSize;
  bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
  if (ok && onDisk) SetFileTime(file, &info->creationTime, &info->lastAccessTime, &info->lastWriteTime);
  // Written through to the disk before the caller goes on: an installation
  // lets the old configuration go only after every new file is there.
  if (ok && onDisk) ok = steps.flush(file);
  steps.close(file);
  return ok;
}

void CloseZipReader(ZipReader* reader) {
  if (!reader) return;
  if (reader->archive) {
    CloseEntryData(reader);
    unzClose(reader->archive);
  }
  while (HeldFolder* folder = reader->held) {
    reader->held = folder->next;
    CloseHandle(folder->handle);
    folder->~HeldFolder();
    FreeBlock(folder);
  }
  reader->~ZipReader();
  FreeBlock(reader);
}
