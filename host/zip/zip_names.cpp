#include "host/zip/zip_names.h"

#include <windows.h>
#include <zlib.h>

#include "host/text/memory.h"
#include "host/text/wide_text.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Windows trims trailing dots and spaces from path segments, so ".. " and
// "..." may reach the file system as "..". No real file is named like that.
bool IsParentSegment(const char* segment, int length) {
  int dots = 0;
  for (int i = 0; i < length; ++i) {
    if (segment[i] == '.') {
      ++dots;
    } else if (segment[i] != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

}  // namespace

bool IsConfinedEntryName(TextRef name) {
  const char* p = name.p ? name.p : "";
  if (IsSeparator(p[0])) return false;
  bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
  if (letter && p[1] == ':') return false;
  int start = 0;
  for (int at = 0;; ++at) {
    if (p[at] != 0 && !IsSeparator(p[at])) continue;
    if (IsParentSegment(p + start, at - start)) return false;
    if (p[at] == 0) return true;
    start = at + 1;
  }
}

Text EntryNameFromRecord(const char* nameField, uint32_t nameLength, const uint8_t* extra,
                         uint32_t extraSize) {
  Text stored(nameField, nameLength);
  for (uint32_t at = 0; extra && extraSize - at >= 4;) {
    uint32_t tag = extra[at] | (extra[at + 1] << 8);
    uint32_t size = extra[at + 2] | (extra[at + 3] << 8);
    if (size > extraSize - at - 4) break;
    const uint8_t* data = extra + at + 4;
    at += 4 + size;
    if (tag != 0x7075 || size < 5 || data[0] != 1) continue;
    uint32_t crc =
        data[1] | (data[2] << 8) | (data[3] << 16) | (static_cast<uint32_t>(data[4]) << 24);
    uLong sum =
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(nameField), nameLength);
    if (sum != crc) return stored;
    const char* utf8 = reinterpret_cast<const char*>(data + 5);
    int utf8Length = static_cast<int>(size - 5);
    if (utf8Length == 0) return stored;
    int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, utf8Length, nullptr, 0);
    if (count <= 0) return stored;
    auto* wide = static_cast<wchar_t*>(AllocBlock(static_cast<size_t>(count) * sizeof(wchar_t)));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, utf8Length, wide, count);
    bool exact = false;
    Text name = TextFromWide(wide, count, &exact);
    FreeBlock(wide);
    return exact ? name : stored;
  }
  return stored;
}
