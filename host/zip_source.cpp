#include "host/zip_source.h"

#include <windows.h>

#include <minizip/iowin32.h>

namespace {

ArchiveSource& SourceOf(voidpf opaque) { return *static_cast<ArchiveSource*>(opaque); }

void CopyBytes(void* to, const void* from, uint32_t count) {
  auto* t = static_cast<uint8_t*>(to);
  auto* f = static_cast<const uint8_t*>(from);
  for (uint32_t i = 0; i < count; ++i) t[i] = f[i];
}

uint32_t ReadFromFile(ArchiveSource& source, uint64_t offset, void* buffer, uint32_t count) {
  if (!source.stream) return 0;
  if (source.file.zseek64_file(source.file.opaque, source.stream, offset,
                               ZLIB_FILEFUNC_SEEK_SET) != 0)
    return 0;
  return source.file.zread_file(source.file.opaque, source.stream, buffer, count);
}

// Bytes at `offset` taken from the windows, the file read into the least
// recently used window when neither holds them. Fewer at the end of the file.
uint32_t ReadThroughWindows(ArchiveSource& source, uint64_t offset, void* buffer,
                            uint32_t count) {
  uint32_t done = 0;
  while (done < count && offset + done < source.size) {
    uint64_t at = offset + done;
    ArchiveSource::Window* hit = nullptr;
    for (auto& window : source.windows) {
      if (window.length && at >= window.start && at < window.start + window.length) hit = &window;
    }
    if (!hit) {
      if (count - done >= ArchiveSource::kWindowSize) {
        return done + ReadFromFile(source, at, static_cast<uint8_t*>(buffer) + done, count - done);
      }
      hit = source.windows[0].lastUse <= source.windows[1].lastUse ? &source.windows[0]
                                                                   : &source.windows[1];
      hit->start = at;
      hit->length = ReadFromFile(source, at, hit->bytes, ArchiveSource::kWindowSize);
      if (!hit->length) break;
    }
    hit->lastUse = ++source.clock;
    uint32_t from = static_cast<uint32_t>(at - hit->start);
    uint32_t take = hit->length - from;
    if (take > count - done) take = count - done;
    CopyBytes(static_cast<uint8_t*>(buffer) + done, hit->bytes + from, take);
    done += take;
  }
  return done;
}

voidpf ZCALLBACK OpenSource(voidpf opaque, const void* filename, int mode) {
  ArchiveSource& source = SourceOf(opaque);
  source.stream = source.file.zopen64_file(source.file.opaque, filename, mode);
  if (!source.stream) return nullptr;
  source.opened = true;
  source.size = 0;
  if (source.file.zseek64_file(source.file.opaque, source.stream, 0, ZLIB_FILEFUNC_SEEK_END) == 0)
    source.size = source.file.ztell64_file(source.file.opaque, source.stream);
  source.position = 0;
  return &source;
}

uLong ZCALLBACK ReadSource(voidpf opaque, voidpf, void* buffer, uLong count) {
  ArchiveSource& source = SourceOf(opaque);
  uint32_t got = ReadThroughWindows(source, source.position, buffer, count);
  source.position += got;
  return got;
}

uLong ZCALLBACK WriteSource(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellSource(voidpf opaque, voidpf) { return SourceOf(opaque).position; }

long ZCALLBACK SeekSource(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
  ArchiveSource& source = SourceOf(opaque);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: source.position = offset; return 0;
    case ZLIB_FILEFUNC_SEEK_CUR: source.position += offset; return 0;
    case ZLIB_FILEFUNC_SEEK_END: source.position = source.size + offset; return 0;
    default: return -1;
  }
}

int ZCALLBACK CloseSource(voidpf opaque, voidpf) {
  ArchiveSource& source = SourceOf(opaque);
  int result = 0;
  if (source.stream) result = source.file.zclose_file(source.file.opaque, source.stream);
  source.stream = nullptr;
  return result;
}

int ZCALLBACK SourceError(voidpf opaque, voidpf) {
  ArchiveSource& source = SourceOf(opaque);
  return source.stream ? source.file.zerror_file(source.file.opaque, source.stream) : 0;
}

}  // namespace

void PrepareArchiveSource(ArchiveSource& source, zlib_filefunc64_def& functions) {
  fill_win32_filefunc64A(&source.file);
  source.stream = nullptr;
  source.opened = false;
  source.size = 0;
  source.position = 0;
  source.clock = 0;
  for (auto& window : source.windows) {
    window.start = 0;
    window.length = 0;
    window.lastUse = 0;
  }
  functions.zopen64_file = OpenSource;
  functions.zread_file = ReadSource;
  functions.zwrite_file = WriteSource;
  functions.ztell64_file = TellSource;
  functions.zseek64_file = SeekSource;
  functions.zclose_file = CloseSource;
  functions.zerror_file = SourceError;
  functions.opaque = &source;
}

bool ReadArchiveAt(ArchiveSource& source, uint64_t offset, void* buffer, uint32_t count) {
  return ReadThroughWindows(source, offset, buffer, count) == count;
}
