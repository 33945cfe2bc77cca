#include "host/zip/zip_source.h"

#include <windows.h>

#include "host/files/file_calls.h"

namespace {

ArchiveSource& SourceOf(voidpf opaque) { return *static_cast<ArchiveSource*>(opaque); }

void CopyBytes(void* to, const void* from, uint32_t count) {
  auto* t = static_cast<uint8_t*>(to);
  auto* f = static_cast<const uint8_t*>(from);
  for (uint32_t i = 0; i < count; ++i) t[i] = f[i];
}

uint32_t ReadFromFile(ArchiveSource& source, uint64_t offset, void* buffer, uint32_t count) {
  if (!source.handle) return 0;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(source.handle, at, nullptr, FILE_BEGIN)) return 0;
  DWORD got = 0;
  if (!ReadFile(source.handle, buffer, count, &got, nullptr)) return 0;
  return got;
}

// Bytes at `offset` taken from the windows, the file read into the least
// recently used window when neither holds them. Fewer at the end of the file.
uint32_t ReadThroughWindows(ArchiveSource& source, uint64_t offset, void* buffer,
                            uint32_t count) {
  if (source.memory) {
    if (offset >= source.size) return 0;
    uint64_t left = source.size - offset;
    uint32_t take = left < count ? static_cast<uint32_t>(left) : count;
    CopyBytes(buffer, source.memory + offset, take);
    return take;
  }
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

// Opened for reading, other readers allowed.
voidpf ZCALLBACK OpenSource(voidpf opaque, const void* filename, int) {
  ArchiveSource& source = SourceOf(opaque);
  if (source.memory) {
    source.opened = true;
    source.position = 0;
    return &source;
  }
  HANDLE file = CreateFile936(static_cast<const char*>(filename), GENERIC_READ, FILE_SHARE_READ,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  source.handle = file;
  source.opened = true;
  LARGE_INTEGER size;
  source.size = GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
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
  if (source.handle && !CloseHandle(source.handle)) result = -1;
  source.handle = nullptr;
  return result;
}

int ZCALLBACK SourceError(voidpf, voidpf) { return 0; }

}  // namespace

void PrepareArchiveSource(ArchiveSource& source, zlib_filefunc64_def& functions) {
  source.memory = nullptr;
  source.handle = nullptr;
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

void PrepareMemorySource(ArchiveSource& source, zlib_filefunc64_def& functions, ByteView archive) {
  PrepareArchiveSource(source, functions);
  // An absent archive is an empty one, never a null that means "a file".
  static const uint8_t kNothing = 0;
  source.memory = archive.data ? archive.data : &kNothing;
  source.size = archive.data ? archive.size : 0;
}

bool ReadArchiveAt(ArchiveSource& source, uint64_t offset, void* buffer, uint32_t count) {
  return ReadThroughWindows(source, offset, buffer, count) == count;
}
