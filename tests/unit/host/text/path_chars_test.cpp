// Code-page-936 paths split and joined by their characters, the same on every
// system: this program runs under Wine's code pages 936, 1252 and 932
// (tests/unit/path_chars.cmake). Every case is built from characters whose
// bytes would mislead a walk by another code page's lead bytes:
//   運 DF 5C  second byte 0x5C; DF begins no character in 1252 or 932
//   錦 E5 5C  second byte 0x5C; E5 begins a character in 932 as well
//   版 B0 E6  second byte E6, which begins a character in 932: a 932 walk
//            takes E6 and the byte after it (a backslash) as one character
//   €  80     a character of one byte in 936
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/files/file_calls.h"
#include "host/files/path_levels.h"
#include "host/text/path_chars.h"

namespace {

std::string Show(const char* bytes) {
  if (!bytes) return "<absent>";
  std::string out = "\"";
  for (const char* p = bytes; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x7F && c != '"') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + "\"";
}
std::string Show(const Text& t) { return Show(t.Ptr()); }

TEST(CodePage936Characters, LeadBytesAreCodePage936sOwnWhateverTheSystem) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(StartsDoubleByte(static_cast<char>(b)), IsDBCSLeadByteEx(936, static_cast<BYTE>(b)) != 0)
        << "byte " << b;
  }
}

struct PathCase {
  const char* path;
  int lastBackslash;
  bool endsWithBackslash;
  const char* parent;  // nullptr: absent
  const char* joined;  // JoinPath(path, "x")
  std::vector<std::string> levels;  // ForEachDirectoryLevel
};

const PathCase kPaths[] = {
    {"C:\\Apps\\運", 7, false, "C:\\Apps", "C:\\Apps\\運\\x", {"C:\\", "C:\\Apps\\", "C:\\Apps\\運\\"}},
    {"C:\\Apps\\運\\", 10, true, "C:\\Apps", "C:\\Apps\\運\\x", {"C:\\", "C:\\Apps\\", "C:\\Apps\\運\\"}},
    {"C:\\Apps\\錦", 7, false, "C:\\Apps", "C:\\Apps\\錦\\x", {"C:\\", "C:\\Apps\\", "C:\\Apps\\錦\\"}},
    {"C:\\運\\configuration", 5, false, "C:\\運", "C:\\運\\configuration\\x",
     {"C:\\", "C:\\運\\", "C:\\運\\configuration\\"}},
    {"C:\\版\\configuration", 5, false, "C:\\版", "C:\\版\\configuration\\x",
     {"C:\\", "C:\\版\\", "C:\\版\\configuration\\"}},
    {"C:\\版\\", 5, true, "C:", "C:\\版\\x", {"C:\\", "C:\\版\\"}},
    {"C:\\版", 2, false, "C:", "C:\\版\\x", {"C:\\", "C:\\版\\"}},
    // A mix: each character's second byte ends a level or is one.
    {"D:\\版運\\錦版\\運", 12, false, "D:\\版運\\錦版", "D:\\版運\\錦版\\運\\x",
     {"D:\\", "D:\\版運\\", "D:\\版運\\錦版\\", "D:\\版運\\錦版\\運\\"}},
    {"\\\\server\\share\\版\\運", 17, false, "\\\\server\\share\\版", "\\\\server\\share\\版\\運\\x",
     {"\\\\server\\share\\版\\", "\\\\server\\share\\版\\運\\"}},
    {"運", -1, false, nullptr, "運\\x", {"運\\"}},
    {"\x80\\a", 1, false, "\x80", "\x80\\a\\x", {"\x80\\", "\x80\\a\\"}},
};

TEST(PathsOfCodePage936, SplitAndJoinAtBackslashCharactersOnly) {
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(Show(c.path));
    EXPECT_EQ(LastBackslash(c.path), c.lastBackslash);
    EXPECT_EQ(EndsWithBackslash(c.path), c.endsWithBackslash);
    EXPECT_EQ(Show(ParentFolder(c.path)), Show(c.parent));
    EXPECT_EQ(Show(JoinPath(c.path, "x")), Show(c.joined));
    std::vector<std::string> levels;
    ForEachDirectoryLevel(c.path, [&](const Text& level) {
      levels.push_back(Show(level));
      return true;
    });
    std::vector<std::string> expected;
    for (const std::string& level : c.levels) expected.push_back(Show(level.c_str()));
    EXPECT_EQ(levels, expected);
  }
}

// A listed name goes into the record whole or not at all. A UTF-16 name of
// 255 characters may take 510 bytes in code page 936; the record holds 259.
struct ListedNameCase {
  const char* name;  // this many ASCII letters first
  int ascii;
  int chinese;  // then this many times 中 (D6 D0)
  bool fits;
};

const ListedNameCase kListedNames[] = {
    {"259 ASCII letters", 259, 0, true},
    {"one letter and 129 characters: 259 bytes", 1, 129, true},
    {"129 characters: 258 bytes", 0, 129, true},
    {"130 characters: 260 bytes", 0, 130, false},
    {"two letters and 129 characters: 260 bytes, cut inside a character", 2, 129, false},
    {"255 characters: 510 bytes", 0, 255, false},
};

TEST(FindDataFromWide, ANameThatDoesNotFitTheRecordIsAnErrorNeverAShorterName) {
  for (const ListedNameCase& c : kListedNames) {
    SCOPED_TRACE(c.name);
    WIN32_FIND_DATAW wide = {};
    std::wstring name(static_cast<size_t>(c.ascii), L'a');
    name.append(static_cast<size_t>(c.chinese), L'\u4E2D');
    ASSERT_LT(name.size(), sizeof wide.cFileName / sizeof wide.cFileName[0]);
    name.copy(wide.cFileName, name.size());
    wcscpy(wide.cAlternateFileName, L"AAAAAA~1");
    wide.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    WIN32_FIND_DATAA found = {};
    SetLastError(0);
    bool ok = FindDataFromWide(wide, &found);
    EXPECT_EQ(ok, c.fits);
    std::string expected = c.fits ? std::string(static_cast<size_t>(c.ascii), 'a') : std::string();
    for (int i = 0; c.fits && i < c.chinese; ++i) expected += "中";
    EXPECT_EQ(Show(found.cFileName), Show(expected.c_str()));
    if (!c.fits) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    } else {
      EXPECT_STREQ(found.cAlternateFileName, "AAAAAA~1");
      EXPECT_EQ(found.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    }
  }
}

}  // namespace
