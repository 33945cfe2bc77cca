// EntryNameFromRecord by table: the name field, the extra field, and the
// exact bytes (code page 936) of the name the extraction uses.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "host/zip/zip_names.h"

namespace {

std::string Le16(uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

uint32_t Crc(const std::string& bytes) {
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                                     static_cast<uInt>(bytes.size())));
}

// A Unicode path block (0x7075) of the given version, CRC-32 and UTF-8 name.
std::string UnicodePath(int version, uint32_t crc, const std::string& utf8) {
  std::string data = std::string(1, static_cast<char>(version)) + Le32(crc) + utf8;
  return Le16(0x7075) + Le16(static_cast<uint32_t>(data.size())) + data;
}

// Another block before it, as archivers write their time stamps first.
std::string TimeBlock() { return Le16(0x5455) + Le16(5) + std::string("\x01\x00\x00\x00\x00", 5); }

struct NameCase {
  const char* what;
  std::string field;  // code page 936
  std::string extra;
  std::string expected;
};

TEST(EntryNameFromRecord, TakesTheUnicodePathOnlyWhereItBelongsToTheNameAndConverts) {
  const std::string hotkeys936 = "configuration/foobar\xC8\xC8\xBC\xFC.txt";              // 热键
  const std::string hotkeysUtf8 = "configuration/foobar\xE7\x83\xAD\xE9\x94\xAE.txt";  // 热键
  const std::string hangulUtf8 = "configuration/\xED\x95\x9C.txt";                     // 한
  const NameCase cases[] = {
      {"no extra field", hotkeys936, "", hotkeys936},
      {"a matching block gives the same name", hotkeys936, UnicodePath(1, Crc(hotkeys936), hotkeysUtf8), hotkeys936},
      {"behind another block", hotkeys936, TimeBlock() + UnicodePath(1, Crc(hotkeys936), hotkeysUtf8), hotkeys936},
      // A name field written in another code page: the block decides.
      {"a field in another code page", "configuration/foobar??.txt",
       UnicodePath(1, Crc("configuration/foobar??.txt"), hotkeysUtf8), hotkeys936},
      {"a block of another name (CRC-32 differs)", "configuration/a.txt",
       UnicodePath(1, Crc("configuration/b.txt"), hotkeysUtf8), "configuration/a.txt"},
      {"version 2", "configuration/a.txt", UnicodePath(2, Crc("configuration/a.txt"), hotkeysUtf8),
       "configuration/a.txt"},
      {"a name that code page 936 lacks", "configuration/x.txt",
       UnicodePath(1, Crc("configuration/x.txt"), hangulUtf8), "configuration/x.txt"},
      {"not UTF-8", "configuration/x.txt", UnicodePath(1, Crc("configuration/x.txt"), "\xC8\xC8.txt"),
       "configuration/x.txt"},
      {"a block longer than the field", "configuration/x.txt",
       UnicodePath(1, Crc("configuration/x.txt"), hotkeysUtf8).substr(0, 12), "configuration/x.txt"},
      {"an empty name in the block", "configuration/x.txt", UnicodePath(1, Crc("configuration/x.txt"), ""),
       "configuration/x.txt"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    Text name = EntryNameFromRecord(c.field.data(), static_cast<uint32_t>(c.field.size()),
                                    reinterpret_cast<const uint8_t*>(c.extra.data()),
                                    static_cast<uint32_t>(c.extra.size()));
    EXPECT_EQ(std::string(name.Str()), c.expected);
  }
}

}  // namespace
