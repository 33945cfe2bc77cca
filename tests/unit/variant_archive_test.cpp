// The payload archives as built: each one is read back byte by byte and held
// against the form that the installer's extractor is written for, and against
// the table of entries that every scheme ships (names, order, sizes, methods).
#include <windows.h>
#include <zlib.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/hex.h"
#include "test_paths.h"

namespace {

// The method numbers of the ZIP format, as they stand in the headers.
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflate = 8;

// One cell of the table: an entry's uncompressed size and method in one
// scheme, or its absence there.
struct Cell {
  // Signed and 64 bits wide, so that -1 can mark absence beside any 32-bit size.
  int64_t size;  // -1: the scheme does not carry the entry
  uint16_t method;
};
constexpr Cell D(int64_t size) { return {size, kDeflate}; }
constexpr Cell S(int64_t size) { return {size, kStored}; }
// The method is 0 here as well, the same as kStored, so absence must be told by the size and never
// by the method.
constexpr Cell kNone{-1, 0};
// A folder has size 0, which still counts as present, because the tests take every size from 0 up
// as shipped.
constexpr Cell kFolderCell{0, kStored};

// The position of a name here is the index into TableRow::cells, so the two orders must change
// together.
const char* const kColumns[] = {"brisko", "ostalu", "miravel", "tavisk"};

struct TableRow {
  const char* name;  // code page 936
  Cell cells[4];     // in the order of kColumns
};

// Every scheme's archive, in archive order.
const TableRow kTable[] = {
    {"configuration/", {kFolderCell, kFolderCell, kFolderCell, kFolderCell}},
    {"configuration/Core.cfg", {D(6913), D(5410), D(6166), D(6356)}},
    {"configuration/foobar热键说明.txt", {D(337), D(456), kNone, kNone}},
    {"configuration/foo_albumlist.dll.cfg", {D(822), D(822), D(773), D(822)}},
    {"configuration/foo_cdda.dll.cfg", {D(335), D(335), D(335), D(335)}},
    {"configuration/foo_converter.dll.cfg", {D(1393), D(6350), D(8901), D(8977)}},
    {"configuration/foo_dsd_converter.dll.cfg", {D(206), D(206), kNone, D(206)}},
    {"configuration/foo_dsd_processor.dll.cfg", {D(81), D(81), kNone, D(81)}},
    {"configuration/foo_dsp_dolbyhp.dll.cfg", {kNone, kNone, S(77), kNone}},
    {"configuration/foo_dsp_eq.dll.cfg", {D(56), D(56), S(56), D(56)}},
    {"configuration/foo_fileops.dll.cfg", {D(543), D(543), D(459), D(543)}},
    {"configuration/foo_freedb2.dll.cfg", {D(245), D(245), S(245), D(245)}},
    {"configuration/foo_input_dts.dll.cfg", {D(57), D(57), S(57), D(57)}},
    {"configuration/foo_input_dvda.dll.cfg", {D(108), D(108), S(108), D(108)}},
    {"configuration/foo_input_sacd.dll.cfg", {D(452), D(452), D(404), D(452)}},
    {"configuration/foo_input_std.dll.cfg", {D(695), D(695), D(695), D(695)}},
    {"configuration/foo_input_tta.dll.cfg", {D(84), D(84), S(84), D(84)}},
    {"configuration/foo_out_asio.dll.cfg", {D(102), D(102), S(102), D(102)}},
    {"configuration/foo_out_wasapi.dll.cfg", {D(113), D(113), S(113), D(113)}},
    {"configuration/foo_playcount.dll.cfg", {D(78), D(78), S(78), D(78)}},
    {"configuration/foo_rgscan.dll.cfg", {D(532), D(532), D(511), D(532)}},
    {"configuration/foo_uie_eslyric.dll.cfg", {D(1451), D(123552), D(1463), D(85553)}},
    {"configuration/foo_uie_panel_splitter.dll.cfg", {D(60), kNone, kNone, kNone}},
    {"configuration/foo_uie_wsh_panel_mod_plus.dll.cfg", {D(844), kNone, kNone, kNone}},
    {"configuration/foo_ui_columns.dll.cfg", {D(7059), kNone, kNone, kNone}},
    {"configuration/foo_ui_hacks.dll.cfg", {D(1842), kNone, kNone, kNone}},
    {"configuration/foo_ui_std.dll.cfg", {D(821), D(725), D(725), D(1064)}},
    {"configuration/foo_vis_shpeck.dll.cfg", {D(512), kNone, kNone, kNone}},
};

// The table's counts of entries per scheme, as the schemes were released.
const struct {
  // A second count, kept apart from the table to catch a slip in it. The table has 28 rows; brisko
  // lacks only foo_dsp_dolbyhp.dll.cfg, which leaves the 27 given here.
  const char* folder;
  size_t entries;
} kEntryCounts[] = {{"brisko", 27}, {"ostalu", 22}, {"miravel", 20}, {"tavisk", 21}};

bool IsAscii(const std::string& s) {
  // The bytes are taken as unsigned: where char is signed, a byte such as 0xC8 would be negative
  // and never reach 0x80.
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// A code page 936 name as UTF-8, through the Windows conversions.
std::string Utf8FromCodePage936(const std::string& s) {
  wchar_t wide[512];
  // MB_ERR_INVALID_CHARS makes bytes that are not valid in the code page fail instead of being
  // replaced. Any failure, also a name too long for a buffer, ends as an empty string, which then
  // fails the comparison with the archive.
  int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), wide, 512);
  char utf8[1024];
  // The length is passed explicitly, so no terminator is written and m is the exact number of
  // bytes.
  int m = n > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr) : 0;
  return std::string(utf8, m > 0 ? m : 0);
}

struct Block {
  uint16_t tag;
  std::string data;
};

// An extra field split into its blocks; false if a block overruns it.
bool SplitExtra(const std::string& extra, std::vector<Block>* blocks) {
  // Each block is a two-byte tag, a two-byte size, both little-endian, and then the data. An empty
  // field is valid and gives no blocks. When false is returned, the blocks before the bad one are
  // already in the vector.
  size_t at = 0;
  while (at < extra.size()) {
    if (extra.size() - at < 4) return false;
    uint16_t tag = static_cast<uint8_t>(extra[at]) | static_cast<uint8_t>(extra[at + 1]) << 8;
    uint16_t size = static_cast<uint8_t>(extra[at + 2]) | static_cast<uint8_t>(extra[at + 3]) << 8;
    // The check above guarantees four bytes, so this subtraction cannot wrap below zero.
    if (extra.size() - at - 4 < size) return false;
    blocks->push_back({tag, extra.substr(at + 4, size)});
    at += 4 + size;
  }
  return true;
}

// One entry as both places in the archive describe it. The two sets are kept apart, unjudged, so
// that the tests can compare them field by field.
struct Record {
  // Central directory record.
  uint16_t madeBy, needed, flags, method, dosTime, dosDate;
  uint32_t crc, compressedSize, size;
  uint16_t commentLength, diskStart, internalAttributes;
  uint32_t externalAttributes, localOffset;
  std::string name, centralExtra;
  // Local header.
  uint32_t localSignature;
  uint16_t localNeeded, localFlags, localMethod, localTime, localDate;
  uint32_t localCrc, localCompressedSize, localSize;
  std::string localName, localExtra;
  // Counted from the start of the file, past the local header, name and extra field.
  size_t dataOffset;
};

// Little-endian reads at absolute offsets. A read beyond the end gives 0 or an empty string
// instead of failing, so a caller that must tell this from real data asks Has first.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : b_(bytes) {}
  // Compares by subtraction, because at + count could overflow for a large count and pass.
  bool Has(size_t at, size_t count) const { return at <= b_.size() && b_.size() - at >= count; }
  uint16_t U16(size_t at) const { return Has(at, 2) ? static_cast<uint16_t>(b_[at] | b_[at + 1] << 8) : 0; }
  uint32_t U32(size_t at) const { return Has(at, 4) ? U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16 : 0; }
  std::string Str(size_t at, size_t count) const {
    return Has(at, count) ? std::string(reinterpret_cast<const char*>(&b_[at]), count) : std::string();
  }

 private:
  // A reference, not a copy: the vector must outlive the reader.
  const std::vector<uint8_t>& b_;
};

// Little-endian, built from the highest byte down. There is no bounds check, so the caller has to
// make sure that eight bytes follow.
uint64_t U64(const std::string& s, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The parameter is an index into kTestVariants. SetUp parses the archive anew for each test, and a
// fatal failure in it keeps the test body from running, so the tests can rely on every range
// checked there.
class VariantArchive : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    variant_ = &kTestVariants[GetParam()];
    bytes_ = ReadWholeFileBytes(variant_->payloadPath);
    // 22 bytes is the size of an end record without a comment; on a shorter file the subtraction
    // below would wrap.
    ASSERT_GE(bytes_.size(), 22u) << variant_->payloadPath;
    Reader r(bytes_);
    // No archive comment: the end record is the last 22 bytes.
    endOffset_ = bytes_.size() - 22;
    ASSERT_EQ(r.U32(endOffset_), 0x06054b50u) << "no end record at the end (a comment, or trailing data)";
    uint16_t count = r.U16(endOffset_ + 10);
    uint32_t centralSize = r.U32(endOffset_ + 12);
    uint32_t centralOffset = r.U32(endOffset_ + 16);
    // The central directory must end exactly where the end record begins. The sum is taken as
    // size_t, so that in a 64-bit build two large 32-bit values cannot wrap into a match.
    ASSERT_EQ(static_cast<size_t>(centralOffset) + centralSize, endOffset_);
    centralOffset_ = centralOffset;
    size_t at = centralOffset;
    for (uint16_t i = 0; i < count; ++i) {
      ASSERT_TRUE(r.Has(at, 46)) << "record " << i;
      ASSERT_EQ(r.U32(at), 0x02014b50u) << "record " << i;
      Record e;
      e.madeBy = r.U16(at + 4);
      e.needed = r.U16(at + 6);
      e.flags = r.U16(at + 8);
      e.method = r.U16(at + 10);
      e.dosTime = r.U16(at + 12);
      e.dosDate = r.U16(at + 14);
      e.crc = r.U32(at + 16);
      e.compressedSize = r.U32(at + 20);
      e.size = r.U32(at + 24);
      uint16_t nameLength = r.U16(at + 28), extraLength = r.U16(at + 30);
      e.commentLength = r.U16(at + 32);
      e.diskStart = r.U16(at + 34);
      e.internalAttributes = r.U16(at + 36);
      e.externalAttributes = r.U32(at + 38);
      e.localOffset = r.U32(at + 42);
      // The fixed part of a record is 46 bytes; the three variable parts follow it in this order,
      // and their lengths also give the start of the next record.
      ASSERT_TRUE(r.Has(at + 46, nameLength + extraLength + e.commentLength)) << "record " << i;
      e.name = r.Str(at + 46, nameLength);
      e.centralExtra = r.Str(at + 46 + nameLength, extraLength);
      at += 46 + nameLength + extraLength + e.commentLength;

      size_t local = e.localOffset;
      ASSERT_TRUE(r.Has(local, 30)) << e.name;
      e.localSignature = r.U32(local);
      e.localNeeded = r.U16(local + 4);
      e.localFlags = r.U16(local + 6);
      e.localMethod = r.U16(local + 8);
      e.localTime = r.U16(local + 10);
      e.localDate = r.U16(local + 12);
      e.localCrc = r.U32(local + 14);
      e.localCompressedSize = r.U32(local + 18);
      e.localSize = r.U32(local + 22);
      // The local lengths are read on their own, since the extra fields differ. An entry with an
      // ASCII name has 36 extra bytes in the central record and none here, so the central length
      // would put the data 36 bytes too far on.
      uint16_t localNameLength = r.U16(local + 26), localExtraLength = r.U16(local + 28);
      ASSERT_TRUE(r.Has(local + 30, localNameLength + localExtraLength)) << e.name;
      e.localName = r.Str(local + 30, localNameLength);
      e.localExtra = r.Str(local + 30 + localNameLength, localExtraLength);
      e.dataOffset = local + 30 + localNameLength + localExtraLength;
      // Ensures that the entry's compressed data lies within the file; the decoding test reads it
      // by plain pointer.
      ASSERT_TRUE(r.Has(e.dataOffset, e.compressedSize)) << e.name;
      records_.push_back(e);
    }
    // Ties the record count to the directory size: a count too low for the records present would
    // stop short of the end record.
    ASSERT_EQ(at, endOffset_) << "bytes between the central directory and the end record";
  }

  // The scheme's column of the table, or -1 for a scheme the table lacks.
  int Column() const {
    for (size_t c = 0; c < std::size(kColumns); ++c)
      if (strcmp(kColumns[c], variant_->folder) == 0) return static_cast<int>(c);
    return -1;
  }

  const TestVariant* variant_ = nullptr;
  std::vector<uint8_t> bytes_;
  size_t endOffset_ = 0;
  size_t centralOffset_ = 0;
  std::vector<Record> records_;
};

// SetUp already used the total count to read the records, so what is left to show is that the
// per-disk count agrees and that the archive is not split.
TEST_P(VariantArchive, EndRecordDescribesOneDiskWithoutComment) {
  Reader r(bytes_);
  EXPECT_EQ(r.U16(endOffset_ + 4), 0) << "number of this disk";
  EXPECT_EQ(r.U16(endOffset_ + 6), 0) << "disk of the central directory";
  EXPECT_EQ(r.U16(endOffset_ + 8), r.U16(endOffset_ + 10)) << "entries on this disk and in all";
  EXPECT_EQ(r.U16(endOffset_ + 20), 0) << "comment length";
  EXPECT_EQ(r.U16(endOffset_ + 10), records_.size());
}

TEST_P(VariantArchive, EntriesFollowTheTable) {
  int column = Column();
  // A scheme without a column is skipped, not failed, so a new variant can be built before the
  // table knows it; the other tests still apply to it.
  if (column < 0) GTEST_SKIP() << variant_->folder << " has no column in the table of shipped schemes";
  // The rows the scheme carries, still in table order, so that position i here must be entry i of
  // the archive.
  std::vector<const TableRow*> expected;
  for (const TableRow& row : kTable)
    if (row.cells[column].size >= 0) expected.push_back(&row);
  for (const auto& count : kEntryCounts)
    if (strcmp(count.folder, variant_->folder) == 0) {
      EXPECT_EQ(expected.size(), count.entries);
    }

  // Fatal, because the loop below indexes records_ by the length of the expected list.
  ASSERT_EQ(records_.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Record& e = records_[i];
    const Cell& cell = expected[i]->cells[column];
    SCOPED_TRACE(expected[i]->name);
    // The name is also shown in hexadecimal, as its bytes may not be readable as text in the
    // test's output.
    EXPECT_EQ(e.name, expected[i]->name) << "entry " << i << ": " << Hex(e.name);
    EXPECT_EQ(e.size, cell.size);
    EXPECT_EQ(e.method, cell.method);
  }
}

// The one Chinese name, spelled out: the table above relies on the compiler
// turning the UTF-8 source into these bytes.
TEST_P(VariantArchive, ChineseNameIsCodePage936Bytes) {
  int column = Column();
  if (column < 0) GTEST_SKIP() << variant_->folder << " has no column in the table of shipped schemes";
  // Four characters of two bytes each. The full stop is no hexadecimal digit, so it ends the last
  // escape.
  const std::string hotkeys = "configuration/foobar\xC8\xC8\xBC\xFC\xCB\xB5\xC3\xF7.txt";
  // The row is taken by its index, so a row inserted above it in kTable has to move this 2 along.
  bool shipsHotkeys = kTable[2].cells[column].size >= 0;
  size_t found = 0;
  for (const Record& e : records_)
    if (e.name == hotkeys) ++found;
  // Counting, not just searching, also catches a name that is stored twice.
  EXPECT_EQ(found, shipsHotkeys ? 1u : 0u);
  EXPECT_EQ(std::string(kTable[2].name), hotkeys);
}

TEST_P(VariantArchive, RecordFieldsHaveTheInstallersForm) {
  ASSERT_FALSE(records_.empty());
  EXPECT_EQ(records_[0].name, "configuration/") << "the folder entry comes first";
  for (size_t i = 0; i < records_.size(); ++i) {
    const Record& e = records_[i];
    SCOPED_TRACE(Hex(e.name));
    bool folder = i == 0;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(e.name.rfind("configuration/", 0), 0u) << "every name begins with the folder";
    // The search starts behind the first slash, at position 14, so it finds only a second one.
    EXPECT_EQ(e.name.find('/', strlen("configuration/")), std::string::npos) << "no deeper folders";
    EXPECT_EQ(e.name.find('\\'), std::string::npos);
    EXPECT_EQ(e.madeBy >> 8, 0) << "version made by: a DOS/Windows host";
    EXPECT_EQ(e.flags, 0) << "no encryption, no data descriptor, bit 11 clear";
    EXPECT_EQ(e.commentLength, 0);
    EXPECT_EQ(e.diskStart, 0);
    // The low byte holds the DOS attributes: 0x10 marks a directory, 0x20 is the archive bit of a
    // file.
    EXPECT_EQ(e.externalAttributes, folder ? 0x10u : 0x20u) << "upper 16 bits zero";
    if (folder) {
      EXPECT_EQ(e.method, kStored);
      EXPECT_EQ(e.size, 0u);
      EXPECT_EQ(e.compressedSize, 0u);
    } else {
      EXPECT_TRUE(e.method == kStored || e.method == kDeflate) << e.method;
      if (e.method == kStored) {
        EXPECT_EQ(e.compressedSize, e.size);
      }
    }

    // The local header repeats the central record.
    EXPECT_EQ(e.localSignature, 0x04034b50u);
    EXPECT_EQ(e.localNeeded, e.needed);
    EXPECT_EQ(e.localFlags, 0);
    EXPECT_EQ(e.localMethod, e.method);
    EXPECT_EQ(e.localTime, e.dosTime);
    EXPECT_EQ(e.localDate, e.dosDate);
    EXPECT_EQ(e.localCrc, e.crc);
    EXPECT_EQ(e.localCompressedSize, e.compressedSize);
    EXPECT_EQ(e.localSize, e.size);
    EXPECT_EQ(e.localName, e.name);

    // Entries lie back to back: no data descriptors, no gaps.
    size_t next = i + 1 < records_.size() ? records_[i + 1].localOffset : centralOffset_;
    EXPECT_EQ(e.dataOffset + e.compressedSize, next);
  }
  EXPECT_EQ(records_[0].localOffset, 0u) << "nothing before the first entry";
}

TEST_P(VariantArchive, ExtraBlocksSitWhereTheInstallerExpectsThem) {
  for (const Record& e : records_) {
    SCOPED_TRACE(Hex(e.name));
    std::vector<Block> central, local;
    ASSERT_TRUE(SplitExtra(e.centralExtra, &central));
    ASSERT_TRUE(SplitExtra(e.localExtra, &local));
    bool chinese = !IsAscii(e.name);

    // Central: the NTFS times first, then the Unicode path for a Chinese name.
    ASSERT_EQ(central.size(), chinese ? 2u : 1u);
    // 36 is a 4-byte block header and 32 bytes of times. 45 is a header of 4, a version byte, a
    // CRC of 4 and the UTF-8 name of 36 bytes: the name has 32 bytes in code page 936, and its
    // four Chinese characters take three bytes each instead of two.
    EXPECT_EQ(e.centralExtra.size(), chinese ? 36u + 45u : 36u);
    const Block& ntfs = central[0];
    EXPECT_EQ(ntfs.tag, 0x000A);
    ASSERT_EQ(ntfs.data.size(), 32u);
    EXPECT_EQ(ntfs.data.substr(0, 4), std::string(4, '\0')) << "reserved";
    // The length is given because the literal holds zero bytes and would otherwise end after the
    // first byte. The 24 bytes are the three 8-byte times read next.
    EXPECT_EQ(ntfs.data.substr(4, 4), std::string("\x01\x00\x18\x00", 4)) << "attribute 1, 24 bytes";
    uint64_t mtime = U64(ntfs.data, 8), atime = U64(ntfs.data, 16), ctime = U64(ntfs.data, 24);
    FILETIME dos;
    // The conversion applies no time zone, so the NTFS field must hold the same clock reading as
    // the DOS one. DOS times count in steps of two seconds, so the NTFS time can have no finer
    // part either.
    ASSERT_TRUE(DosDateTimeToFileTime(e.dosDate, e.dosTime, &dos));
    uint64_t dosTime = static_cast<uint64_t>(dos.dwHighDateTime) << 32 | dos.dwLowDateTime;
    EXPECT_EQ(mtime, dosTime) << "NTFS and DOS times name the same moment";
    EXPECT_EQ(atime, mtime);
    EXPECT_EQ(ctime, mtime);

    // Local: an extra field only for a Chinese name, and then just its
    // Unicode path, the same block as in the central record.
    if (!chinese) {
      EXPECT_TRUE(local.empty());
      continue;
    }
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(e.localExtra.size(), 45u);
    // Skips the 36 bytes of the NTFS block, which leaves the Unicode path block with its header.
    EXPECT_EQ(e.localExtra, e.centralExtra.substr(36));
    const Block& unicode = local[0];
    EXPECT_EQ(unicode.tag, 0x7075);
    // The version byte and the CRC are read by index below, so they must be there.
    ASSERT_GE(unicode.data.size(), 5u);
    EXPECT_EQ(unicode.data[0], 1) << "version";
    // Each byte is widened without its sign, and the top one to 32 unsigned bits, so that the
    // shift by 24 cannot run into the sign bit of an int.
    uint32_t nameCrc = static_cast<uint8_t>(unicode.data[1]) | static_cast<uint8_t>(unicode.data[2]) << 8 |
                       static_cast<uint8_t>(unicode.data[3]) << 16 |
                       static_cast<uint32_t>(static_cast<uint8_t>(unicode.data[4])) << 24;
    // The CRC covers the name as it stands in the header, in code page 936, not the UTF-8 form
    // that follows it. It ties the Unicode path to that very name.
    EXPECT_EQ(nameCrc, crc32(0, reinterpret_cast<const Bytef*>(e.name.data()), static_cast<uInt>(e.name.size())));
    EXPECT_EQ(unicode.data.substr(5), Utf8FromCodePage936(e.name));
  }
}

TEST_P(VariantArchive, EveryEntryDecodesToItsSizeAndCrc) {
  for (const Record& e : records_) {
    SCOPED_TRACE(Hex(e.name));
    const uint8_t* data = bytes_.data() + e.dataOffset;
    std::vector<uint8_t> plain;
    if (e.method == kStored) {
      plain.assign(data, data + e.compressedSize);
    } else {
      ASSERT_EQ(e.method, kDeflate);
      z_stream z{};
      // Negative window bits select a raw deflate stream, as ZIP stores it, without zlib's header
      // and checksum; 15 allows the full 32 KB window.
      ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
      // One byte more than expected, so that a stream that decodes to too much shows as a wrong
      // size instead of being cut off at the right one.
      plain.resize(static_cast<size_t>(e.size) + 1);
      z.next_in = const_cast<Bytef*>(data);
      z.avail_in = e.compressedSize;
      z.next_out = plain.data();
      z.avail_out = static_cast<uInt>(plain.size());
      // All input and enough output are at hand, so a single call has to reach the end of the
      // stream; any other result means damaged data or a wrong size.
      int rc = inflate(&z, Z_FINISH);
      // Not fatal, so that inflateEnd below still frees the stream's memory after a failure.
      EXPECT_EQ(rc, Z_STREAM_END);
      EXPECT_EQ(z.total_in, e.compressedSize) << "the deflate stream fills the entry's data";
      plain.resize(z.total_out);
      inflateEnd(&z);
    }
    EXPECT_EQ(plain.size(), e.size);
    // The CRC is taken over the uncompressed bytes, for stored and deflated entries alike.
    EXPECT_EQ(crc32(0, plain.data(), static_cast<uInt>(plain.size())), e.crc);
  }
}

// Test names may hold only letters, digits and underscores and must be unique, so the folder names
// in kTestVariants have to keep to that.
std::string VariantName(const ::testing::TestParamInfo<size_t>& info) {
  return kTestVariants[info.param].folder;
}

// The end of the range is exclusive, so every variant gets a run of each test, and a new one in
// kTestVariants is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Schemes, VariantArchive, ::testing::Range<size_t>(0, std::size(kTestVariants)),
                         VariantName);

}  // namespace
