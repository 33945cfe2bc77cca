// Archives that must not be written at all: names that leave the
// destination, names and paths beyond MAX_PATH, encrypted entries, entries
// whose recorded data reaches into other records, and entries whose
// information cannot be read. Each fails with 0 before the first file is
// written, the unsafe entry standing third.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/zip/zip_component.h"
#include "support/files.h"
#include "support/scratch.h"
#include "zip_fixture.h"

namespace {

std::vector<FixtureEntry> WithThird(FixtureEntry entry) {
  std::vector<FixtureEntry> entries = ConfigurationEntries(3);
  entries.insert(entries.begin() + 2, entry);
  return entries;
}

// The scratch folder holds a.zip and out; out holds nothing afterwards.
void ExpectNothingWritten(const ScratchFolder& scratch, const char* what) {
  EXPECT_EQ((std::vector<std::string>{"a.zip", "out"}), ListFolder(scratch.Path())) << what;
  EXPECT_TRUE(ListFolder(scratch / "out").empty()) << what;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  for (const std::string& outside : {std::string(temp) + "evil.txt", std::string("C:\\evil.txt")})
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(outside.c_str())) << what;
}

int32_t Extract(const ScratchFolder& scratch, const std::string& zip) {
  if (!MakeFile(scratch / "a.zip", zip)) return 99;
  ZIP压缩 component;
  return component.ExtractZip((scratch / "a.zip").c_str(), (scratch / "out").c_str());
}

TEST(ExtractZip, RefusesNamesThatLeaveTheDestination) {
  const char* const kNames[] = {
      "../evil.txt",
      "configuration/../../evil.txt",
      "configuration\\..\\..\\evil.txt",
      "configuration/.. /../evil.txt",
      "/evil.txt",
      "\\evil.txt",
      "C:/evil.txt",
      "z:evil.txt",
  };
  for (const char* name : kNames) {
    ScratchFolder scratch;
    EXPECT_EQ(0, Extract(scratch, BuildZip(WithThird(FileEntry(name, "escaped"))))) << name;
    ExpectNothingWritten(scratch, name);
  }
}

TEST(ExtractZip, RefusesFolderEntriesThatLeaveTheDestination) {
  ScratchFolder scratch;
  EXPECT_EQ(0, Extract(scratch, BuildZip(WithThird(FolderEntry("../evil.txt/")))));
  ExpectNothingWritten(scratch, "folder entry");
}

TEST(ExtractZip, NamesAndPathsWithinMaxPath) {
  // The folder each case gets below, so that a name's length is exact.
  const int prefix = [] {
    ScratchFolder scratch;
    return static_cast<int>((scratch / "out\\").size());
  }();
  const struct {
    const char* what;
    int pathLength;  // of the entry's file path
    int32_t expected;
  } kCases[] = {
      {"path of 259 bytes", 259, 1},
      {"path of 260 bytes", 260, 0},
      {"name of 300 bytes", prefix + 300, 0},
      {"name of 1000 bytes", prefix + 1000, 0},
  };
  for (const auto& c : kCases) {
    ScratchFolder each;
    const int eachPrefix = static_cast<int>((each / "out\\").size());
    std::string name = "configuration/" + std::string(c.pathLength - eachPrefix - 14, 'n');
    int32_t result = Extract(each, BuildZip(WithThird(FileEntry(name, "long"))));
    EXPECT_EQ(c.expected, result) << c.what;
    if (c.expected == 0) ExpectNothingWritten(each, c.what);
  }
}

TEST(ExtractZip, RefusesEncryptedEntries) {
  for (int method : {0, 8}) {
    FixtureEntry secret = FileEntry("configuration/secret.cfg", "hidden words", method);
    secret.password = "password";
    ScratchFolder scratch;
    EXPECT_EQ(0, Extract(scratch, BuildZip(WithThird(secret)))) << method;
    ExpectNothingWritten(scratch, "encrypted");
  }
}

// Stored data shorter than its recorded size, in three ways.
void StoredSizeAboveData(std::string& zip, const ZipRecords& r) {
  Put32(zip, r.local[2] + kLocalUncompressed, 200);
  Put32(zip, r.central[2] + kCentralUncompressed, 200);
}
void StoredRunsIntoNextHeader(std::string& zip, const ZipRecords& r) {
  for (size_t at : {r.local[2] + kLocalCompressed, r.local[2] + kLocalUncompressed,
                    r.central[2] + kCentralCompressed, r.central[2] + kCentralUncompressed})
    Put32(zip, at, Get32(zip, at) + 40);
}
void LastStoredRunsIntoDirectory(std::string& zip, const ZipRecords& r) {
  size_t last = r.local.size() - 1;
  for (size_t at : {r.local[last] + kLocalCompressed, r.local[last] + kLocalUncompressed,
                    r.central[last] + kCentralCompressed, r.central[last] + kCentralUncompressed})
    Put32(zip, at, Get32(zip, at) + 60);
}
void DeflateRunsPastTheFile(std::string& zip, const ZipRecords& r) {
  Put32(zip, r.local[3] + kLocalCompressed, 0x7FFFFFFF);
  Put32(zip, r.central[3] + kCentralCompressed, 0x7FFFFFFF);
}
void TwoEntriesShareData(std::string& zip, const ZipRecords& r) {
  Put32(zip, r.central[3] + kCentralLocalOffset, static_cast<uint32_t>(r.local[2]));
}

TEST(ExtractZip, RefusesDataThatReachesIntoOtherRecords) {
  using Patch = void (*)(std::string&, const ZipRecords&);
  const struct {
    const char* what;
    Patch patch;
  } kCases[] = {
      {"stored size above its data", StoredSizeAboveData},
      {"stored data runs into the next header", StoredRunsIntoNextHeader},
      {"last stored data runs into the central directory", LastStoredRunsIntoDirectory},
      {"deflate data runs past the end of the file", DeflateRunsPastTheFile},
  };
  for (const auto& c : kCases) {
    std::vector<FixtureEntry> entries = ConfigurationEntries(1);
    entries.push_back(FileEntry("configuration/stored.cfg", std::string(100, 's'), 0));
    entries.push_back(FileEntry("configuration/deflated.cfg", std::string(100, 'd')));
    entries.push_back(FileEntry("configuration/last.cfg", std::string(100, 'l'), 0));
    std::string zip = BuildZip(entries);
    c.patch(zip, FindRecords(zip));
    ScratchFolder scratch;
    EXPECT_EQ(0, Extract(scratch, zip)) << c.what;
    ExpectNothingWritten(scratch, c.what);
  }
}

void SetMethodOfThird(std::string& zip, const ZipRecords& r, uint32_t method) {
  Put16(zip, r.local[2] + kLocalMethod, method);
  Put16(zip, r.central[2] + kCentralMethod, method);
}
void SetUtf8FlagOfThird(std::string& zip, const ZipRecords& r, uint32_t) {
  Put16(zip, r.local[2] + 6, Get16(zip, r.local[2] + 6) | 0x800);
  Put16(zip, r.central[2] + 8, Get16(zip, r.central[2] + 8) | 0x800);
}
void NulInNameOfThird(std::string& zip, const ZipRecords& r, uint32_t) {
  zip[r.central[2] + 46 + 16] = '\0';
  zip[r.local[2] + kLocalHeaderSize + 16] = '\0';
}
void BreakLocalSignatureOfThird(std::string& zip, const ZipRecords& r, uint32_t) {
  zip[r.local[2]] = 'X';
}
void CutLocalNameOfThird(std::string& zip, const ZipRecords& r, uint32_t) {
  Put16(zip, r.local[2] + kLocalNameLength, Get16(zip, r.local[2] + kLocalNameLength) - 1);
}

// Every entry that the central directory counts must give its information
// before anything is written: one that does not (a method other than 0 and
// 8, a name that cannot be carried: a UTF-8 name that code page 936 bytes
// cannot stand for, an empty one, one with a NUL byte; a local header that
// cannot be read or differs from its record) fails the whole archive,
// wherever it stands.
TEST(ExtractZip, RefusesArchivesWithAnEntryWhoseInformationCannotBeRead) {
  using Patch = void (*)(std::string&, const ZipRecords&, uint32_t);
  // 中文 and 한글 in UTF-8: code page 936 holds the first, not the second.
  const std::string chinese = "configuration/\xE4\xB8\xAD\xE6\x96\x87.cfg";
  const std::string hangul = "configuration/\xED\x95\x9C\xEA\xB8\x80.cfg";
  const struct {
    const char* what;
    std::string third;  // the name of the entry that stands third
    Patch patch;
    uint32_t value;
  } kCases[] = {
      {"method 12 (bzip2)", "configuration/m.cfg", SetMethodOfThird, 12},
      {"method 14 (LZMA)", "configuration/m.cfg", SetMethodOfThird, 14},
      {"method 93 (Zstandard)", "configuration/m.cfg", SetMethodOfThird, 93},
      {"method 95 (XZ)", "configuration/m.cfg", SetMethodOfThird, 95},
      {"method 99 (AES)", "configuration/m.cfg", SetMethodOfThird, 99},
      {"UTF-8 name of characters in code page 936", chinese, SetUtf8FlagOfThird, 0},
      {"UTF-8 name of characters outside code page 936", hangul, SetUtf8FlagOfThird, 0},
      {"empty name", "", [](std::string&, const ZipRecords&, uint32_t) {}, 0},
      {"name with a NUL byte", "configuration/m.cfg", NulInNameOfThird, 0},
      {"local header unreadable", "configuration/m.cfg", BreakLocalSignatureOfThird, 0},
      {"local header's name length differs", "configuration/m.cfg", CutLocalNameOfThird, 0},
  };
  for (const auto& c : kCases) {
    std::string zip = BuildZip(WithThird(FileEntry(c.third, "the third entry")));
    c.patch(zip, FindRecords(zip), c.value);
    ScratchFolder scratch;
    EXPECT_EQ(0, Extract(scratch, zip)) << c.what;
    ExpectNothingWritten(scratch, c.what);
  }
}

// Names of one length and equal data, so the shared local header matches
// both central records.
TEST(ExtractZip, RefusesEntriesThatShareALocalHeader) {
  std::vector<FixtureEntry> entries = ConfigurationEntries(1);
  entries.push_back(FileEntry("configuration/aaaa.cfg", std::string(100, 'a')));
  entries.push_back(FileEntry("configuration/bbbb.cfg", std::string(100, 'a')));
  std::string zip = BuildZip(entries);
  TwoEntriesShareData(zip, FindRecords(zip));
  ScratchFolder scratch;
  EXPECT_EQ(0, Extract(scratch, zip));
  ExpectNothingWritten(scratch, "shared local header");
}

}  // namespace
