// ExtractZip as the installer calls it: the shipped archives, the results 1,
// 0 and -1, damaged and unsafe archives, and the progress event.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "host/zip/zip_component.h"
#include "host/zip/zip_verify.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/unix.h"
#include "test_paths.h"
#include "zip_fixture.h"

namespace {

// Attributes that a finished file must not carry, even when its entry records them. The archive
// bit is left out and may be set or not.
constexpr DWORD kKeptBits =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Each call gets a component of its own, so no case depends on state left by an earlier
// extraction. The answer is 1 for success, 0 for a failed extraction and -1 for arguments that are
// refused.
int32_t Extract(const std::string& archive, const std::string& dest) {
  ZIP压缩 zip;
  return zip.ExtractZip(archive.c_str(), dest.c_str());
}

// Gives the time as one 64-bit count of 100-nanosecond steps. A file that cannot be queried gives
// 0, which does not equal the time of any entry here, so a missing file fails the comparison.
uint64_t LastWrite(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

// The date is the high word and the time the low word, as the ZIP records hold them. DOS time
// counts in steps of two seconds, so expected values must come through this conversion and not
// from a finer clock.
uint64_t DosTicks(uint32_t dosDateTime) {
  FILETIME ft{};
  DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16),
                        static_cast<WORD>(dosDateTime & 0xFFFF), &ft);
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

std::string CentralName(const std::string& zip, size_t record) {
  // The name follows the 46 fixed bytes of a central record, and it has no terminator: its length
  // comes from the record.
  return zip.substr(record + 46, Get16(zip, record + kCentralNameLength));
}

// Working byte by byte is right for code page 936 too: '/' is 2F, and second bytes of a character
// begin at 40, so no half of a character is changed.
std::string FromSlashes(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// What should be on disk is derived from the central directory, not from a fixed list, so the test
// follows the archives when their contents change. Contents are compared with the source tree from
// which the variant comes.
TEST(ExtractZip, ShippedArchivesGiveExactlyTheirConfigurationFolder) {
  ASSERT_GT(std::size(kTestVariants), 0u);
  for (const TestVariant& variant : kTestVariants) {
    SCOPED_TRACE(variant.folder);
    const std::string zip = ReadWholeFile(variant.payloadPath);
    ASSERT_FALSE(zip.empty()) << variant.payloadPath;
    const ZipRecords records = FindRecords(zip);
    ScratchFolder scratch;
    // Two levels that do not exist yet, so the extraction has to make the whole path.
    const std::string dest = scratch / "missing\\profile";

    EXPECT_EQ(1, Extract(variant.payloadPath, dest));

    // The archive may put nothing beside its one folder.
    EXPECT_EQ(std::vector<std::string>{"configuration"}, ListFolder(dest));
    std::vector<std::string> expected;
    for (size_t record : records.central) {
      std::string name = CentralName(zip, record);
      if (name == "configuration/") continue;
      // Also guards the next step: "configuration/" is 14 characters, and cutting them off gives
      // the bare file name only when the name begins with them.
      ASSERT_EQ(0u, name.find("configuration/")) << name;
      expected.push_back(name.substr(14));
      const std::string path = dest + "\\" + FromSlashes(name);
      const std::string source = std::string(FB2K_SOURCE_DIR) + "\\variants\\" + variant.folder +
                                 "\\" + FromSlashes(name);
      EXPECT_EQ(ReadWholeFile(source), ReadWholeFile(path)) << name;
      DWORD attributes = GetFileAttributesA(path.c_str());
      // A missing file fails here as well, since its attributes read as all bits set.
      EXPECT_EQ(0u, attributes & (kKeptBits | FILE_ATTRIBUTE_DIRECTORY)) << name;
      EXPECT_EQ(DosTicks(Get32(zip, record + kCentralDosTime)), LastWrite(path)) << name;
    }
    std::sort(expected.begin(), expected.end());
    // Central records can stand in an order of their own, so the expected names are sorted first.
    // The comparison also shows that no file arrived that the directory does not name.
    EXPECT_EQ(expected, ListFolder(dest + "\\configuration"));
  }
}

// A refusal, unlike a failed extraction, must leave no trace: the destination is not even created.
TEST(ExtractZip, RefusesWithoutArchiveOrDestination) {
  ScratchFolder scratch;
  const std::string archive = scratch / "a.zip";
  ASSERT_TRUE(MakeFile(archive, BuildZip(ConfigurationEntries(1))));
  const std::string dest = scratch / "out";
  const struct {
    const char* what;
    std::string archive, dest;
  } kCases[] = {
      {"empty archive path", "", dest},
      {"no file at the archive path", scratch / "missing.zip", dest},
      {"empty destination", archive, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(-1, Extract(c.archive, c.dest)) << c.what;
    EXPECT_FALSE(Exists(dest)) << c.what;
  }
}

// These archives are rejected only after the destination has been made, so the answer is 0 and an
// empty folder is left behind, including its missing parent.
TEST(ExtractZip, FailsBeforeTheWalk) {
  std::string onlyHeader = BuildZip(ConfigurationEntries(1));
  // Cutting at the first central record leaves the local header and the data whole but takes away
  // the directory and the end record.
  onlyHeader.resize(FindRecords(onlyHeader).central[0]);  // no central directory
  std::string countsNone = BuildZip(ConfigurationEntries(1));
  const size_t end = FindRecords(countsNone).endRecord;
  // Both counts are zeroed so that they agree with each other. The central record is still in
  // place, and it is the end record's count that makes the archive fail.
  Put16(countsNone, end + 8, 0);  // entries on this disk
  Put16(countsNone, end + kEndEntries, 0);
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"fewer than 32 bytes", "PK\x03\x04"},
      {"archive without entries", BuildZip({})},
      {"another signature", std::string(64, 'x')},
      {"structure unreadable", onlyHeader},
      {"a directory that counts no entry behind a local header", countsNone},
  };
  for (const auto& c : kCases) {
    ScratchFolder scratch;
    ASSERT_TRUE(MakeFile(scratch / "a.zip", c.bytes));
    EXPECT_EQ(0, Extract(scratch / "a.zip", scratch / "out\\deep")) << c.what;
    EXPECT_TRUE(IsFolder(scratch / "out\\deep")) << c.what;
    EXPECT_TRUE(ListFolder(scratch / "out\\deep").empty()) << c.what;
  }
}

// A folder cannot be made below a plain file. Archive and destination are both given, so this
// counts as a failure, 0, and not as a refusal.
TEST(ExtractZip, FailsWhenTheDestinationCannotBeMade) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(ConfigurationEntries(1))));
  ASSERT_TRUE(MakeFile(scratch / "file", "x"));
  EXPECT_EQ(0, Extract(scratch / "a.zip", scratch / "file\\out"));
}

// Data that deflates into several blocks, so damage in the middle leaves a
// partly written file.
std::string LongText() {
  std::string text;
  // The fixed seed makes the text the same in every run, and unsigned arithmetic wraps by
  // definition. A piece is at most 10 bytes, "word4999" and a line break, so the result has 200000
  // to 200009 bytes.
  uint32_t seed = 12345;
  while (text.size() < 200000) {
    seed = seed * 1103515245 + 12345;
    text += "word" + std::to_string((seed >> 16) % 5000) + ((seed & 0x100) ? " " : "\r\n");
  }
  return text;
}

using Patch = void (*)(std::string& zip, const ZipRecords& records);

// Entry 0 is the configuration folder and entry 1 is file0.cfg, so index 2 is the second file or
// whatever a case inserts there. Both headers get the same method, which leaves the method itself,
// not a disagreement between headers, as the reason to fail.
void SetMethod12OnEntry2(std::string& zip, const ZipRecords& r) {
  Put16(zip, r.local[2] + kLocalMethod, 12);
  Put16(zip, r.central[2] + kCentralMethod, 12);
}
// The data stays good and both headers agree on the CRC-32, so the mismatch can be noticed only
// once the data has been decoded. That is why file0.cfg is on disk in this case.
void BreakCrcOfEntry1(std::string& zip, const ZipRecords& r) {
  Put32(zip, r.local[1] + kLocalCrc, 0x12345678);
  Put32(zip, r.central[1] + kCentralCrc, 0x12345678);
}
// Changed in the local header alone, so it contradicts the central record.
void LocalHeaderDiffersOnEntry2(std::string& zip, const ZipRecords& r) {
  Put32(zip, r.local[2] + kLocalUncompressed, Get32(zip, r.local[2] + kLocalUncompressed) + 1);
}
// Spoils the first byte of the record's signature. The records of entries 0 and 1 before it can
// still be read.
void BreakCentralRecord2(std::string& zip, const ZipRecords& r) { zip[r.central[2]] = 'X'; }
void FlipStoredDataOfEntry2(std::string& zip, const ZipRecords& r) {
  // The data begins after the fixed header, the name and the extra field, and the last two have
  // lengths of their own in the local header.
  size_t data = r.local[2] + kLocalHeaderSize + Get16(zip, r.local[2] + kLocalNameLength) +
                Get16(zip, r.local[2] + kLocalExtraLength);
  // One bit changes and the size does not: "stored" becomes "Stored", which nothing but the CRC-32
  // gives away. The entry must not be empty.
  zip[data] ^= 0x20;
}
// Takes the folder bit, 0x10, out of the external attributes. Just the central record has this
// field, and the name keeps its closing slash, so the name alone must decide.
void MakeEntry2NotAFolder(std::string& zip, const ZipRecords& r) {
  Put32(zip, r.central[2] + kCentralExternal, 0x20);
}
void SetUtf8FlagOnEntry2(std::string& zip, const ZipRecords& r) {
  // The general flags are at offset 6 in a local header and at 8 in a central record; bit 0x800
  // declares the name to be UTF-8.
  Put16(zip, r.local[2] + 6, Get16(zip, r.local[2] + 6) | 0x800);
  Put16(zip, r.central[2] + 8, Get16(zip, r.central[2] + 8) | 0x800);
}
struct WalkCase {
  const char* what;
  std::vector<FixtureEntry> entries;
  Patch patch;
  int32_t expected;
  // Names directly inside the folder, in sorted order. An empty list means that not even the
  // configuration folder was made.
  std::vector<std::string> files;  // what dest\configuration holds afterwards
  bool complete;                   // every entry is on disk with its size and CRC-32
};

// Takes the list by value, so the shared base list stays as it is. Entries from the given index on
// move up by one, and a patch for entry 2 then hits an entry inserted at 2.
std::vector<FixtureEntry> WithEntry(std::vector<FixtureEntry> entries, size_t at,
                                    FixtureEntry entry) {
  entries.insert(entries.begin() + static_cast<long>(at), entry);
  return entries;
}

// 1 only when every entry that the central directory counts is on disk,
// whole and matching its CRC-32. An entry whose information cannot be read
// fails the count, and nothing is written; data that does not match its
// CRC-32 fails at that entry.
TEST(ExtractZip, AnswersOneOnlyWhenEveryEntryArrivedWholeAndRight) {
  const std::vector<FixtureEntry> three = ConfigurationEntries(3);
  const std::vector<std::string> all = {"file0.cfg", "file1.cfg", "file2.cfg"};
  // The expected files tell two kinds of failure apart: an empty list for archives rejected while
  // their entries are counted, and a list up to the failing entry for those rejected during
  // extraction.
  const WalkCase kCases[] = {
      {"intact", three, nullptr, 1, all, true},
      {"method 12 fails the count", three, SetMethod12OnEntry2, 0, {}, false},
      {"local header differs from the record", three, LocalHeaderDiffersOnEntry2, 0, {}, false},
      {"damaged central record after the first", three, BreakCentralRecord2, 0, {}, false},
      {"wrong CRC-32 fails at its entry", three, BreakCrcOfEntry1, 0, {"file0.cfg"}, false},
      {"UTF-8 flag on a name of plain ASCII", three, SetUtf8FlagOnEntry2, 1, all, true},
      {"stored files", WithEntry(three, 2, FileEntry("configuration/s.cfg", "stored", 0)), nullptr, 1,
       {"file0.cfg", "file1.cfg", "file2.cfg", "s.cfg"}, true},
      {"stored data changed", WithEntry(three, 2, FileEntry("configuration/s.cfg", "stored", 0)),
       FlipStoredDataOfEntry2, 0, {"file0.cfg", "s.cfg"}, false},
      {"file entry named like a folder makes the folder",
       WithEntry(three, 2, FolderEntry("configuration/sub/")), MakeEntry2NotAFolder, 1,
       {"file0.cfg", "file1.cfg", "file2.cfg", "sub"}, true},
      {"file entry named like a folder makes the folders on its way",
       WithEntry(three, 2, FolderEntry("configuration/none/deeper/")), MakeEntry2NotAFolder, 1,
       {"file0.cfg", "file1.cfg", "file2.cfg", "none"}, true},
      {"file entry whose name ends with a backslash makes the folder",
       WithEntry(three, 2, FileEntry("configuration/back\\", "")), nullptr, 1,
       {"back", "file0.cfg", "file1.cfg", "file2.cfg"}, true},
      {"a deeper folder entry", WithEntry(three, 2, FolderEntry("configuration/a/b/")), nullptr, 1,
       {"a", "file0.cfg", "file1.cfg", "file2.cfg"}, true},
      {"name in code page 936",
       WithEntry(three, 1, FileEntry("configuration/foobar热键说明.txt", "说明")), nullptr, 1,
       {"file0.cfg", "file1.cfg", "file2.cfg", "foobar热键说明.txt"}, true},
  };
  for (const WalkCase& c : kCases) {
    std::string zip = BuildZip(c.entries);
    // The patch runs on the finished bytes, because the offsets of the records are known only
    // then.
    if (c.patch) c.patch(zip, FindRecords(zip));
    ScratchFolder scratch;
    ASSERT_TRUE(MakeFile(scratch / "a.zip", zip));
    const std::string dest = scratch / "out";
    EXPECT_EQ(c.expected, Extract(scratch / "a.zip", dest)) << c.what;
    EXPECT_EQ(c.files, ListFolder(dest + "\\configuration")) << c.what;
    if (c.files.empty()) {
      // An empty list would also result from an empty configuration folder, so the level above is
      // checked too.
      EXPECT_TRUE(ListFolder(dest).empty()) << c.what;
    }
    // The second opinion is independent of the return value: it compares the files on disk with
    // the archive. In this table it agrees with the answer 1 in every row.
    EXPECT_EQ(c.complete, ExtractedFilesMatch((scratch / "a.zip").c_str(), dest.c_str()))
        << c.what;
  }
}

// Both counts go up together so that they do not contradict each other. An archive of one folder
// and three files then claims five entries, and only walking its four records shows the
// difference.
void CountOneEntryMore(std::string& zip, const ZipRecords& r) {
  constexpr size_t kEndEntriesOnThisDisk = 8;
  Put16(zip, r.endRecord + kEndEntriesOnThisDisk, Get16(zip, r.endRecord + kEndEntriesOnThisDisk) + 1);
  Put16(zip, r.endRecord + kEndEntries, Get16(zip, r.endRecord + kEndEntries) + 1);
}

// After a full extraction, the files on disk are compared with the archive:
// any change to what arrived is found, and files the archive does not name
// do not matter. A central directory that cannot be walked to the end
// record's count proves nothing, even when every entry it did show is there.
TEST(ExtractedFilesMatch, FindsEveryFileThatDidNotArriveIntact) {
  using Spoil = void (*)(const std::string& folder);
  // Each spoiler receives the extracted configuration folder. The lambdas capture nothing, which
  // lets them convert to the plain function pointer.
  struct Case {
    const char* what;
    Spoil spoil;
    bool matches;
    Patch archiveDamage = nullptr;  // done to the archive after the extraction
  } cases[] = {
      {"as extracted", [](const std::string&) {}, true},
      {"an extra file beside them",
       [](const std::string& f) { MakeFile(f + "\\mine.txt", "not in the archive"); }, true},
      {"a byte changed",
       [](const std::string& f) {
         std::string data = ReadWholeFile(f + "\\file1.cfg");
         // The size stays the same, so comparing sizes would miss it and only the CRC-32 can tell.
         data[data.size() / 2] ^= 1;
         MakeFile(f + "\\file1.cfg", data);
       },
       false},
      {"cut short",
       [](const std::string& f) {
         std::string data = ReadWholeFile(f + "\\file1.cfg");
         // The rest of the data is unchanged; one byte is missing at the end.
         MakeFile(f + "\\file1.cfg", data.substr(0, data.size() - 1));
       },
       false},
      {"missing", [](const std::string& f) { DeleteFileA((f + "\\file2.cfg").c_str()); }, false},
      {"a folder in its place",
       [](const std::string& f) {
         // The file has to go before a folder can take its name. The name then exists, but not as
         // a file.
         DeleteFileA((f + "\\file0.cfg").c_str());
         MakeFolder(f + "\\file0.cfg");
       },
       false},
      {"the folder entry's folder is gone", [](const std::string& f) { RemoveTree(f); }, false},
      {"a later central record damaged", [](const std::string&) {}, false, BreakCentralRecord2},
      {"the end record counts one entry more", [](const std::string&) {}, false,
       CountOneEntryMore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(ConfigurationEntries(3))));
    const std::string dest = scratch / "out";
    // Spoiling starts from a complete extraction, so a false answer comes from the spoiling alone.
    ASSERT_EQ(1, Extract(scratch / "a.zip", dest));
    c.spoil(dest + "\\configuration");
    if (c.archiveDamage) {
      // The archive is damaged after the extraction, while the files on disk are still whole.
      // These cases ask whether the archive can prove anything, not whether files are missing.
      std::string zip = ReadWholeFile(scratch / "a.zip");
      c.archiveDamage(zip, FindRecords(zip));
      ASSERT_TRUE(MakeFile(scratch / "a.zip", zip));
    }
    EXPECT_EQ(c.matches, ExtractedFilesMatch((scratch / "a.zip").c_str(), dest.c_str()));
  }
  EXPECT_FALSE(ExtractedFilesMatch("", "C:\\out"));
  EXPECT_FALSE(ExtractedFilesMatch("C:\\no such archive.zip", "C:\\out"));
}

TEST(ExtractZip, ExtractedFilesHaveTheirDataNormalAttributesAndTimes) {
  std::vector<FixtureEntry> entries = ConfigurationEntries(2);
  // Set on file0.cfg; the loop below expects the first three of these bits to be gone from the
  // finished file.
  entries[1].external = 0x27;  // read-only, hidden, system, archive
  entries.push_back(FileEntry("configuration/ut.cfg", "times"));
  // The lengths are given explicitly because the field contains zero bytes, at which a plain
  // literal would end. The four time bytes are in little-endian order: 0x6553F100 is 1700000000.
  std::string ut("UT\x05\x00\x01", 5);
  ut += std::string("\x00\xF1\x53\x65", 4);  // 1700000000
  // Put into the local extra field, which makes this the one entry whose time is expected from
  // there instead of from its DOS time.
  entries.back().localExtra = ut;
  entries.push_back(FileEntry("configuration/empty.cfg", ""));
  entries.push_back(FileEntry("configuration/long.cfg", LongText()));
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(entries)));
  const std::string dest = scratch / "out";
  ASSERT_EQ(1, Extract(scratch / "a.zip", dest));
  for (const FixtureEntry& entry : entries) {
    // Folder entries carry the 0x10 bit and have no data to compare.
    if (entry.external & 0x10) continue;
    const std::string path = dest + "\\" + FromSlashes(entry.name);
    EXPECT_EQ(entry.data, ReadWholeFile(path)) << entry.name;
    EXPECT_EQ(0u, GetFileAttributesA(path.c_str()) & kKeptBits) << entry.name;
    // File times count 100-nanosecond steps from 1601. The first number is the distance to 1970,
    // and the second is 1700000000 seconds times 10000000.
    uint64_t expected = entry.localExtra.empty() ? DosTicks(entry.dosDateTime)
                                                 : 116444736000000000ULL + 17000000000000000ULL;
    EXPECT_EQ(expected, LastWrite(path)) << entry.name;
  }
}

TEST(ExtractZip, DestinationWithTrailingBackslashGivesTheSamePaths) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(ConfigurationEntries(2))));
  ASSERT_EQ(1, Extract(scratch / "a.zip", scratch / "out\\"));
  // The name must come out as "out", with nothing doubled or lost at the joint between destination
  // and entry.
  EXPECT_EQ((std::vector<std::string>{"configuration"}), ListFolder(scratch / "out"));
  EXPECT_EQ((std::vector<std::string>{"file0.cfg", "file1.cfg"}),
            ListFolder(scratch / "out\\configuration"));
}

// 運 is DF 5C: its second byte is the backslash's. A destination that ends
// with it gets a backslash of its own, and an entry whose name ends with it
// is a file, not a folder.
TEST(ExtractZip, ACharacterWhoseSecondByteIsABackslashIsNoSeparator) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip({FolderEntry("configuration/"),
                                                     FileEntry("configuration/運", "a file")})));
  ASSERT_TRUE(EnsureFolder(scratch / "運"));
  ASSERT_EQ(1, Extract(scratch / "a.zip", scratch / "運"));
  // If the last byte of the destination were taken for a separator, none would be added and the
  // output would land beside the folder, under a name that begins with the same character. The
  // exact listing rules that out.
  EXPECT_EQ((std::vector<std::string>{"a.zip", "運"}), ListFolder(scratch.Path()));
  EXPECT_EQ((std::vector<std::string>{"configuration"}), ListFolder(scratch / "運"));
  // Read as a separator, the last byte of the entry's name would have produced a folder here.
  EXPECT_FALSE(IsFolder(scratch / "運\\configuration\\運"));
  EXPECT_EQ("a file", ReadWholeFile(scratch / "運\\configuration\\運"));
}

// Every file is made new: one of the name that is there already, a link in
// its place among them, fails the extraction there and is left as it is,
// and nothing is written through the link.
TEST(ExtractZip, NeverWritesOverAnEntryThatIsThereNorThroughALink) {
  ScratchFolder scratch;
  const std::vector<FixtureEntry> entries = ConfigurationEntries(2);
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(entries)));
  ASSERT_TRUE(MakeFile(scratch / "outside.txt", "outside"));
  const struct {
    const char* what;
    bool link;
  } cases[] = {{"a writable file", false}, {"a link to a file outside", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = scratch / (c.link ? "linked" : "plain");
    const std::string folder = out + "\\configuration";
    ASSERT_TRUE(EnsureFolder(folder));
    if (c.link) {
      ASSERT_TRUE(MakeUnixSymlink(scratch / "outside.txt", folder + "\\file0.cfg"));
    } else {
      // Longer than the new data on purpose: writing over it without cutting it off would leave a
      // tail, and any write at all changes the comparison below.
      ASSERT_TRUE(MakeFile(folder + "\\file0.cfg", "old and longer than the new data, surely"));
    }
    // This file and the folder after it belong to nobody's entry; the failed extraction must not
    // clear them away.
    ASSERT_TRUE(MakeFile(folder + "\\mine.txt", "user's"));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\keep").c_str(), nullptr));
    EXPECT_EQ(0, Extract(scratch / "a.zip", out));
    EXPECT_EQ(c.link ? "outside" : "old and longer than the new data, surely",
              ReadWholeFile(folder + "\\file0.cfg"));
    // Checked in both cases; in the link case it shows that the target was not reached by way of
    // file0.cfg.
    EXPECT_EQ("outside", ReadWholeFile(scratch / "outside.txt"));
    EXPECT_EQ("user's", ReadWholeFile(folder + "\\mine.txt"));
    EXPECT_TRUE(IsFolder(folder + "\\keep"));
  }
}

TEST(ExtractZip, ReadOnlyNamesakeFailsAfterTheEarlierEntries) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(ConfigurationEntries(3))));
  const std::string folder = scratch / "out\\configuration";
  ASSERT_TRUE(EnsureFolder(folder));
  ASSERT_TRUE(MakeFile(folder + "\\file1.cfg", "protected"));
  ASSERT_TRUE(SetFileAttributesA((folder + "\\file1.cfg").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(0, Extract(scratch / "a.zip", scratch / "out"));
  // file0.cfg comes before the obstacle and stays on disk; file2.cfg comes after it and is not
  // attempted. The failure does not undo what was already extracted.
  EXPECT_EQ((std::vector<std::string>{"file0.cfg", "file1.cfg"}), ListFolder(folder));
  EXPECT_EQ("protected", ReadWholeFile(folder + "\\file1.cfg"));
}

// Deflate data in two parts with a byte-aligned flush between them; the block
// after the flush gets the invalid block type 3, so decoding fails after the
// first part has been written.
FixtureEntry DamagedDeflate(const std::string& name, const std::string& text) {
  z_stream stream{};
  // Negative window bits give bare deflate data without a zlib header or trailer, which is the
  // form that ZIP entries hold.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Roomy enough for both parts, so each deflate call finishes its input in one go and no loop is
  // needed.
  std::string out(text.size() + 1024, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  size_t half = text.size() / 2;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(half);
  deflate(&stream, Z_FULL_FLUSH);
  // The flush ends on a byte boundary, so this offset is exactly where the header of the next
  // block starts.
  size_t flushed = out.size() - stream.avail_out;
  // Only the count is renewed: zlib has already moved next_in to the second half.
  stream.avail_in = static_cast<uInt>(text.size() - half);
  deflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  // In a block header the lowest bit marks the last block and the next two hold the type. Setting
  // both with 0x06 gives type 3 whatever was there, and the final bit is kept.
  out[flushed] = static_cast<char>(out[flushed] | 0x06);

  FixtureEntry entry = FileEntry(name, out);
  // The data is compressed already, so the entry is marked raw, and the size and CRC-32 recorded
  // with it are those of the full text, not of the damaged stream.
  entry.raw = true;
  entry.rawSize = static_cast<uint32_t>(text.size());
  entry.rawCrc = crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                       static_cast<uInt>(text.size()));
  return entry;
}

TEST(ExtractZip, DamagedDeflateDataLeavesThePartlyWrittenFile) {
  std::vector<FixtureEntry> entries = ConfigurationEntries(1);
  const std::string text = LongText();
  entries.push_back(DamagedDeflate("configuration/long.cfg", text));
  entries.push_back(FileEntry("configuration/after.cfg", "after"));
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(entries)));
  EXPECT_EQ(0, Extract(scratch / "a.zip", scratch / "out"));
  const std::string path = scratch / "out\\configuration\\long.cfg";
  const std::string written = ReadWholeFile(path);
  // Decoding breaks at the halfway point, so the file can hold no more than half of the text,
  // 100000 bytes or slightly more. The lower bound shows that output was written before the error,
  // not held back until the end.
  EXPECT_GE(written.size(), 16384u);
  EXPECT_LE(written.size(), text.size() / 2);
  EXPECT_TRUE(text.compare(0, written.size(), written) == 0) << "the file starts as the data";
  EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY)
      << "kept as created, from a DOS/Windows host";
  // The entry behind the damaged one is sound, yet it is not extracted: the first failure ends the
  // walk.
  EXPECT_FALSE(Exists(scratch / "out\\configuration\\after.cfg"));
}

// Deflate data of `text` recorded with the given size and CRC-32.
FixtureEntry RecordedAs(const std::string& name, const std::string& text, uint32_t size,
                        uint32_t crc) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest size the output can have, so a single call with Z_FINISH
  // completes the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  FixtureEntry entry = FileEntry(name, out);
  entry.raw = true;
  // Taken as given and not checked against the text; a mismatch between them is what the callers
  // want to build.
  entry.rawSize = size;
  entry.rawCrc = crc;
  return entry;
}

// Data that decodes but is not what its record says fails its entry as
// undecodable data does: the call answers 0, the entry's file is not made
// to look good (it keeps the read-only bit it was created with and gets no
// times), and no later entry is extracted.
TEST(ExtractZip, DataThatDoesNotMatchItsRecordFailsItsEntry) {
  const std::string text = LongText();
  const uint32_t size = static_cast<uint32_t>(text.size());
  const uint32_t crc =
      crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  const struct {
    const char* what;
    FixtureEntry entry;
  } kCases[] = {
      {"recorded as it is", RecordedAs("configuration/long.cfg", text, size, crc)},
      {"wrong CRC-32", RecordedAs("configuration/long.cfg", text, size, crc ^ 1)},
      {"data ends before its recorded size",
       RecordedAs("configuration/long.cfg", text, size + 100, crc)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Only the first row is recorded truthfully. Comparing addresses works because the loop
    // variable is a reference into the table, not a copy.
    const bool sound = &c == &kCases[0];
    std::vector<FixtureEntry> entries = ConfigurationEntries(1);
    entries.push_back(c.entry);
    entries.push_back(FileEntry("configuration/after.cfg", "after"));
    ScratchFolder scratch;
    ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(entries)));
    EXPECT_EQ(sound ? 1 : 0, Extract(scratch / "a.zip", scratch / "out"));
    const std::string path = scratch / "out\\configuration\\long.cfg";
    // Holds in all three rows: the stream itself is intact, so the complete text reaches the disk
    // even when the entry then fails. The content alone does not tell a good entry from a bad one.
    EXPECT_EQ(text, ReadWholeFile(path));
    // The read-only bit and the time are settled only after the data has passed. A failed entry
    // keeps the bit from its creation, and its time is not the recorded one.
    EXPECT_EQ(!sound, (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
    EXPECT_EQ(sound, LastWrite(path) == DosTicks(c.entry.dosDateTime));
    EXPECT_EQ(sound, Exists(scratch / "out\\configuration\\after.cfg"));
    EXPECT_EQ(sound, ExtractedFilesMatch((scratch / "a.zip").c_str(), (scratch / "out").c_str()));
  }
}

}  // namespace
