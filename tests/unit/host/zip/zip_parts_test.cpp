// The pieces of the extraction, one table per operation: the archive's head
// check, folder creation, entry paths, confined names, attribute mapping and
// entry times.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/zip/zip_entry_info.h"
#include "host/zip/zip_names.h"
#include "host/zip/zip_paths.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/unix.h"
#include "zip_fixture.h"

namespace {

std::string LocalHead(uint32_t sizeUpperHalf, uint32_t nameLength) {
  std::string head("PK\x03\x04", 4);
  head.resize(32, '\0');
  Put16(head, 24, sizeUpperHalf);
  Put16(head, 26, nameLength);
  return head;
}

TEST(IsZipHead, JudgesTheFirst32Bytes) {
  const struct {
    const char* what;
    std::string bytes;
    bool expected;
  } kCases[] = {
      {"name of 1 byte", LocalHead(0, 1), true},
      {"name of 32767 bytes", LocalHead(0, 32767), true},
      {"name of 32768 bytes reads negative", LocalHead(0, 32768), false},
      {"empty name, size below 65536", LocalHead(0, 0), false},
      {"empty name, size of 65536", LocalHead(1, 0), true},
      {"31 bytes", LocalHead(0, 1).substr(0, 31), false},
      {"empty file", std::string(), false},
      {"archive without entries", std::string("PK\x05\x06", 4) + std::string(28, '\0'), false},
      {"data in front of the archive", "MZ" + LocalHead(0, 1), false},
      {"shipped form: folder entry first", BuildZip({FolderEntry("configuration/")}), true},
  };
  ScratchFolder folder;
  for (const auto& c : kCases) {
    std::string path = folder / "head.zip";
    ASSERT_TRUE(MakeFile(path, c.bytes));
    EXPECT_EQ(c.expected, IsZipHead(path.c_str())) << c.what;
  }
  EXPECT_FALSE(IsZipHead((folder / "missing.zip").c_str()));
  EXPECT_FALSE(IsZipHead(folder.Path().c_str())) << "a folder";
}

TEST(EnsureDirectoryLevels, CreatesEveryMissingLevel) {
  ScratchFolder folder;
  ASSERT_TRUE(MakeFile(folder / "file", "x"));
  // A per-user folder on a share: \\<server>\share is folder\share.
  ASSERT_TRUE(MakeFolder(folder / "share"));
  ASSERT_TRUE(MakeFile(folder / "share\\file", "x"));
  MappedServer server(folder.Path());
  ASSERT_FALSE(server.Name().empty()) << "no server mapped";
  const std::string share = "\\\\" + server.Name() + "\\share";
  const struct {
    std::string path;
    bool expected;
    std::string mustExist;
  } kCases[] = {
      {folder / "a\\b\\c", true, folder / "a\\b\\c"},
      {folder / "d\\e\\", true, folder / "d\\e"},
      {folder / "a\\b", true, folder / "a\\b"},  // already there
      {folder / "file\\sub", false, ""},         // a level is a file
      {share + "\\AppData\\foobar2000", true, folder / "share\\AppData\\foobar2000"},
      {share + "\\file\\sub", false, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, EnsureDirectoryLevels(c.path.c_str())) << c.path;
    if (!c.mustExist.empty()) {
      DWORD attributes = GetFileAttributesA(c.mustExist.c_str());
      EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES &&
                  (attributes & FILE_ATTRIBUTE_DIRECTORY))
          << c.mustExist;
    }
  }
}

// The prefixes EnsureDirectoryLevels tests and creates, from the root down.
// Windows finds no folder at \\ or \\server\ and creates none there, so the
// levels of a UNC path begin after the share.
TEST(ForEachDirectoryLevel, LevelsBeginAfterTheRoot) {
  const struct {
    const char* path;
    std::vector<std::string> levels;
  } kCases[] = {
      {"D:\\a\\b", {"D:\\", "D:\\a\\", "D:\\a\\b\\"}},
      {"D:\\a\\b\\", {"D:\\", "D:\\a\\", "D:\\a\\b\\"}},
      {"D:", {"D:\\"}},
      {"a\\b", {"a\\", "a\\b\\"}},
      {"\\a", {"\\", "\\a\\"}},
      {"\\\\server\\share\\AppData\\foobar2000",
       {"\\\\server\\share\\AppData\\", "\\\\server\\share\\AppData\\foobar2000\\"}},
      {"\\\\server\\share\\a\\", {"\\\\server\\share\\a\\"}},
      {"\\\\server\\share\\", {}},
      {"\\\\server\\share", {}},
      {"\\\\server", {}},
      {"\\\\", {}},
      // 誠 is D5 5C: its second byte is no separator, in the share's name too.
      {"\\\\服务器\\誠\\誠\\b", {"\\\\服务器\\誠\\誠\\", "\\\\服务器\\誠\\誠\\b\\"}},
      {"D:\\誠\\b", {"D:\\", "D:\\誠\\", "D:\\誠\\b\\"}},
      {"\\\\?\\D:\\a", {"\\\\?\\D:\\", "\\\\?\\D:\\a\\"}},
      {"\\\\.\\D:\\a", {"\\\\.\\D:\\", "\\\\.\\D:\\a\\"}},
      {"\\\\?\\UNC\\server\\share\\a", {"\\\\?\\UNC\\server\\share\\a\\"}},
      {"\\\\?\\UNC\\server\\share", {}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> levels;
    EXPECT_TRUE(ForEachDirectoryLevel(c.path, [&](const Text& prefix) {
      levels.push_back(prefix.Str());
      return true;
    }));
    EXPECT_EQ(c.levels, levels) << c.path;
  }
  int visited = 0;
  EXPECT_FALSE(ForEachDirectoryLevel("D:\\a\\b", [&](const Text&) { return ++visited < 2; }));
  EXPECT_EQ(visited, 2) << "the walk stops at the first refusal";
}

TEST(CreateDirectoryChain, CreatesParentsOnlyWhenNotFound) {
  ScratchFolder folder;
  ASSERT_TRUE(MakeFile(folder / "file", "x"));
  const struct {
    std::string path;
    bool expected;
  } kCases[] = {
      {"", false},
      {"Z:", true},
      // A share, like a drive, is never created.
      {"\\\\fb2k-no-such-server\\share", true},
      {"\\\\fb2k-no-such-server", true},
      {folder / "one", true},
      {folder / "one", true},  // exists
      {folder / "p\\q\\r", true},
      {folder / "s\\t\\", true},
      {folder / "file\\sub", false},
      {folder / "bad|name\\x", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, CreateDirectoryChain(c.path.c_str())) << c.path;
  }
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder / "p\\q\\r").c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder / "s\\t").c_str()));
}

TEST(EntryPath, JoinsWithOneBackslashAndTurnsSlashes) {
  const struct {
    const char* destDir;
    const char* name;
    const char* expected;
  } kCases[] = {
      {"C:\\out", "configuration/a.cfg", "C:\\out\\configuration\\a.cfg"},
      {"C:\\out\\", "configuration/a.cfg", "C:\\out\\configuration\\a.cfg"},
      {"C:\\out", "configuration/", "C:\\out\\configuration\\"},
      {"C:\\out/", "a", "C:\\out/\\a"},
      // The last character of destDir is the double-byte 乗 (81 5C).
      {"C:\\乗", "a/b", "C:\\乗\\a\\b"},
      {"C:\\乗\\", "a", "C:\\乗\\a"},
      {"C:\\out", "configuration/foobar热键说明.txt", "C:\\out\\configuration\\foobar热键说明.txt"},
  };
  for (const auto& c : kCases) {
    Text path = EntryPath(c.destDir, c.name);
    EXPECT_STREQ(c.expected, path.Str()) << c.destDir << " + " << c.name;
  }
}

TEST(IsConfinedEntryName, RefusesNamesThatLeaveTheDestination) {
  const struct {
    const char* name;
    bool expected;
  } kCases[] = {
      {"configuration/", true},
      {"configuration/Core.cfg", true},
      {"configuration/foobar热键说明.txt", true},
      {"a/./b", true},
      {"a..b/..c/d..", true},
      {"", true},
      {"configuration/x:stream", true},
      {"../evil", false},
      {"..\\evil", false},
      {"a/../../evil", false},
      {"a\\..\\..\\evil", false},
      {"a/..", false},
      {"..", false},
      {"a/.../b", false},
      {"a/.. /b", false},
      {"a/. ./b", false},
      {"/evil", false},
      {"\\evil", false},
      {"\\\\server\\share\\evil", false},
      {"C:/evil", false},
      {"c:\\evil", false},
      {"z:evil", false},
      // A backslash that is the second byte of 乗 still splits the name here.
      {"乗\\..\\evil", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, IsConfinedEntryName(c.name)) << c.name;
  }
}

TEST(MapExternalAttributes, ReadsUpperBitsAsUnixMode) {
  const struct {
    uint32_t external;
    uint32_t expected;
  } kCases[] = {
      {0x00000020, 0xA1},  // shipped files: archive, and read-only (no owner-write)
      {0x00000010, 0x91},  // shipped folder entry
      {0x00000000, 0x81},
      {0x81A40020, 0xA0},  // Unix rw-r--r-- file with the archive bit
      {0x81A40000, 0x80},
      {0x41ED0010, 0x90},  // Unix folder rwxr-xr-x
      {0x41ED0000, 0x90},  // Unix folder bit alone
      {0x81A40001, 0x81},  // DOS read-only beats owner-write
      {0x81A40002, 0x82},
      {0x81A40004, 0x84},
      {0x81A40027, 0xA7},
      {0x01000000, 0x81},  // owner-read only: read-only
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, MapExternalAttributes(c.external)) << std::hex << c.external;
  }
}

FILETIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

std::string Block(const char* tag, const std::string& data) {
  std::string block(tag, 2);
  block.resize(4);
  Put16(block, 2, static_cast<uint32_t>(data.size()));
  return block + data;
}

std::string Unix(uint32_t seconds) {
  std::string bytes(4, '\0');
  Put32(bytes, 0, seconds);
  return bytes;
}

std::string Flags(uint8_t flags) { return std::string(1, static_cast<char>(flags)); }

uint64_t Ticks(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

TEST(SetEntryTimes, DosTimesThenTheFirstUtBlock) {
  const uint32_t kDos = 0x5A8C6B2E;  // 2025-04-12 13:25:28, as it stands
  const FILETIME dos = Time(2025, 4, 12, 13, 25, 28);
  const FILETIME t1 = Time(2023, 11, 14, 22, 13, 20);  // 1700000000
  const FILETIME t2 = Time(2001, 9, 9, 1, 46, 40);     // 1000000000
  const FILETIME t3 = Time(1970, 1, 1, 0, 0, 0);       // 0
  const std::string a = Unix(1700000000), b = Unix(1000000000), c = Unix(0);
  const struct {
    const char* what;
    std::string extra;
    FILETIME write, access, creation;
  } kCases[] = {
      {"no extra field", "", dos, dos, dos},
      {"last write", Block("UT", Flags(1) + a), t1, dos, dos},
      {"last access", Block("UT", Flags(2) + a), dos, t1, dos},
      {"creation", Block("UT", Flags(4) + a), dos, dos, t1},
      {"all three in order", Block("UT", Flags(7) + a + b + c), t1, t2, t3},
      {"write and creation", Block("UT", Flags(5) + a + b), t1, dos, t2},
      {"after a Unicode-path block", Block("up", std::string(9, 'x')) + Block("UT", Flags(1) + a),
       t1, dos, dos},
      {"only the first UT block", Block("UT", Flags(1) + a) + Block("UT", Flags(1) + b), t1, dos,
       dos},
      {"flags promise more than the block holds", Block("UT", Flags(7) + a), t1, dos, dos},
      {"a field of 4 bytes", Block("UT", ""), dos, dos, dos},
      {"UT cut short by the field", Block("UT", Flags(1) + a).substr(0, 7), dos, dos, dos},
      {"a block that claims more than the field", std::string("xx\xFF\xFF", 4) + "abc", dos, dos,
       dos},
  };
  for (const auto& k : kCases) {
    ZipEntryInfo info;
    SetEntryTimes(info, kDos, reinterpret_cast<const uint8_t*>(k.extra.data()),
                  static_cast<uint32_t>(k.extra.size()));
    EXPECT_EQ(Ticks(k.write), Ticks(info.lastWriteTime)) << k.what;
    EXPECT_EQ(Ticks(k.access), Ticks(info.lastAccessTime)) << k.what;
    EXPECT_EQ(Ticks(k.creation), Ticks(info.creationTime)) << k.what;
  }
}

TEST(SetEntryTimes, AnImpossibleDosDateLeavesTimesZero) {
  ZipEntryInfo info;
  SetEntryTimes(info, 0x5BAC0000, nullptr, 0);  // 2025-13-12
  EXPECT_EQ(0u, Ticks(info.lastWriteTime));
}

}  // namespace
