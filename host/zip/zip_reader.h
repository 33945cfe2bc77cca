// An archive opened for one extraction: minizip's view of its structure, the
// destination's root, the current position in central-directory order and
// the entry last looked at.
#pragma once
#include <stdint.h>

#include "host/text/text.h"
#include "host/zip/zip_entry_info.h"
#include "host/zip/zip_file_steps.h"
#include "host/zip/zip_source.h"

struct ZipReader;

// Where an archive is read from: a file, or bytes in memory that stay in
// place while it is read (the installer's own payload, so that what is
// extracted is exactly what was checked, whatever happens to files).
struct ArchiveOrigin {
  const char* path;  // null for an archive in memory
  ByteView bytes;
  static ArchiveOrigin File(TextRef path) { return {path.p ? path.p : "", ByteView(nullptr, 0)}; }
  static ArchiveOrigin Memory(ByteView bytes) { return {nullptr, bytes}; }
};
// Hands the archive to minizip through `source`; null when its structure
// cannot be read (source.opened then tells whether the file opened).
void* OpenArchive(const ArchiveOrigin& origin, ArchiveSource& source);

// None when destDir is empty or too long, or the file cannot be opened. A
// reader whose archive structure minizip could not read is still returned.
// Entries are written through `steps`, which must outlive the reader.
ZipReader* OpenZipReader(const ArchiveOrigin& origin, TextRef destDir,
                         const ZipFileSteps& steps = SystemZipFileSteps());
// How many entries the central directory holds, each of which gave its
// information; -1 when the reader holds no archive structure or the
// directory counts no entry, when any entry before that count cannot give
// its information (a method other than 0 and 8, a name that is empty, holds
// a NUL byte or is UTF-8 and not plain ASCII, a local header that cannot be
// read or differs from its record), or when any of them would be unsafe to
// extract (a name that leaves the destination, a name or path beyond
// MAX_PATH, encryption, data that reaches into other records).
int32_t CountEntries(ZipReader* reader);
// The entry's information, or null. The answer stays valid until the next
// call on the reader; asking for the same index again reads nothing.
const ZipEntryInfo* GetEntryInfo(ZipReader* reader, int32_t index);
// Writes the entry to `path`, or makes its folder for a folder entry or a
// path that ends with a separator. Every folder below the destination on
// the way is made where missing and held as itself until the reader closes;
// one that cannot be made or held (host/files/held_folders.h) fails the entry, and
// so does data that cannot be decoded, ends before its recorded size or
// does not match its CRC-32, and a file whose data cannot be flushed to the
// disk. A file that failed stays as far as written, with the attributes it
// was created with and without its times.
bool ExtractEntryToFile(ZipReader* reader, int32_t index, TextRef path);
// Closes any open entry data, the archive and the file; null is allowed.
void CloseZipReader(ZipReader* reader);
