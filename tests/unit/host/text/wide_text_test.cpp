// The conversions between the program's code-page-936 texts and UTF-16 at
// the boundary to Windows: exact tables in both directions, and the round
// trip over every character of the code page.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "host/text/wide_text.h"
#include "support/scratch.h"

namespace {

std::wstring Wide(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(L"<absent>"); }
std::string Bytes(const Text& t) { return t.IsAbsent() ? std::string("<absent>") : std::string(t.Str()); }

struct ToWideCase {
  const char* text;
  const wchar_t* wide;  // null: absent
};

TEST(WideText, ConvertsCodePage936ToUtf16) {
  const ToWideCase cases[] = {
      {nullptr, nullptr},
      {"", L""},
      {"abc\\d.txt", L"abc\\d.txt"},
      {"\xCE\xC2\xDC\xB0\xCC\xE1\xCA\xBE", L"\u6E29\u99A8\u63D0\u793A"},  // 温馨提示
      {"温馨提示", L"\u6E29\u99A8\u63D0\u793A"},                       // the compiled literal
      {"foobar热键说明.txt", L"foobar\u70ED\u952E\u8BF4\u660E.txt"},
      {"\xA7\xAA\xA7\xD3\xA7\xD1\xA7\xDF", L"\u0418\u0432\u0430\u043D"},  // Иван
      {"\xB1\x5C", L"\u76F6"},  // a trail byte equal to the backslash
  };
  for (const ToWideCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "<absent>");
    WideText wide(c.text);
    EXPECT_EQ(Wide(wide.Ptr()), Wide(c.wide));
    EXPECT_NE(wide.Str(), nullptr);
  }
}

struct FromWideCase {
  const wchar_t* wide;
  int length;
  const char* text;  // null: absent
  bool exact;
};

TEST(WideText, ConvertsUtf16ToCodePage936AndSaysWhenALetterIsLost) {
  const FromWideCase cases[] = {
      {nullptr, -1, nullptr, true},
      {L"", -1, nullptr, true},
      {L"abc", -1, "abc", true},
      {L"abcdef", 3, "abc", true},
      {L"a?b", -1, "a?b", true},  // a question mark of its own is no loss
      {L"\u6E29\u99A8\u63D0\u793A", -1, "温馨提示", true},
      {L"C:\\Users\\\u0418\u0432\u0430\u043D", -1, "C:\\Users\\\xA7\xAA\xA7\xD3\xA7\xD1\xA7\xDF", true},
      {L"\u76F6\\x", -1, "\xB1\x5C\\x", true},
      {L"\uD55C\uAE00", -1, "??", false},  // Hangul: not in the code page
      {L"Pe\u00F1a", -1, "Pe?a", false},   // no best fit to "Pena"
      // Characters that the code page's best fit (Wine's too) would turn
      // into others: "x2", and the small letter (A8 A4).
      {L"x\u00B2", -1, "x?", false},
      {L"\u00C0", -1, "?", false},
      {L"x\u0E01", -1, "x?", false},       // Thai
  };
  for (const FromWideCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.text ? c.text : "<absent>") << " length " << c.length);
    bool exact = !c.exact;
    Text text = TextFromWide(c.wide, c.length, &exact);
    EXPECT_EQ(Bytes(text), c.text ? std::string(c.text) : std::string("<absent>"));
    EXPECT_EQ(exact, c.exact);
  }
}

// Every double-byte character of the code page comes back as the same two
// bytes, and every UTF-16 character that converts exactly comes back as
// itself: nothing inside is changed by going out to Windows and back.
TEST(WideText, RoundTripsEveryCharacterOfTheCodePage) {
  int characters = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char bytes[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
      WideText wide(bytes);
      if (wcslen(wide.Str()) != 1 || wide.Str()[0] == 0x30FB || wide.Str()[0] == L'?') continue;
      ++characters;
      bool exact = false;
      Text back = TextFromWide(wide.Str(), -1, &exact);
      ASSERT_TRUE(exact) << std::hex << lead << " " << trail;
      ASSERT_EQ(Bytes(back), std::string(bytes)) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(characters, 21000);  // GBK holds 21886 characters
  int exactOnes = 0;
  for (unsigned c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const wchar_t s[2] = {static_cast<wchar_t>(c), 0};
    bool exact = false;
    Text text = TextFromWide(s, -1, &exact);
    if (!exact) continue;
    ++exactOnes;
    WideText back(text);
    ASSERT_EQ(Wide(back.Ptr()), std::wstring(s)) << std::hex << c;
  }
  EXPECT_GT(exactOnes, characters);
}

// Paths as Windows gives them, carried level by level: a level keeps its
// long name when code page 936 holds it, and takes its short name only when
// it does not. The two Windows functions are stand-ins that know the folders
// of the table, so that a volume without short names is a row too.
namespace path_forms {

struct Form {
  const wchar_t* from;
  const wchar_t* to;
};
// Short forms as Windows gives them: every level that has a short name in
// it, "Program Files" included.
const Form kShortForms[] = {
    {L"C:\\Apps\\S\u00F8ren", L"C:\\Apps\\SREN~1"},
    {L"C:\\Program Files\\\u97F3\u4E50\U0001F3B5", L"C:\\PROGRA~1\\D35F~1"},
    {L"C:\\Apps\\\U00020000", L"C:\\Apps\\2000~1"},
    {L"C:\\Users\\\uC0AC\uC6A9\uC790", L"C:\\Users\\C0AC~1"},
    {L"\\\\server\\share\\S\u00F8ren", L"\\\\server\\share\\SREN~1"},
    // A volume without 8.3 names gives the long name back.
    {L"D:\\\u00C6bler", L"D:\\\u00C6bler"},
    // A short name that is no better.
    {L"E:\\\u00C6bler", L"E:\\\u00C6BLER~1"},
};
const Form kLongForms[] = {
    {L"C:\\PROGRA~1\\FOOBAR~1\\FOOBAR~1.EXE", L"C:\\Program Files\\foobar2000\\foobar2000.exe"},
};
int g_shortCalls = 0;

DWORD Copy(const wchar_t* s, wchar_t* out, DWORD size) {
  DWORD length = static_cast<DWORD>(wcslen(s));
  if (length + 1 > size) return length + 1;
  wcscpy(out, s);
  return length;
}

DWORD WINAPI LongPath(const wchar_t* path, wchar_t* out, DWORD size) {
  for (const Form& f : kLongForms) {
    if (wcscmp(path, f.from) == 0) return Copy(f.to, out, size);
  }
  return 0;  // as for a path that is not there
}

DWORD WINAPI ShortPath(const wchar_t* path, wchar_t* out, DWORD size) {
  ++g_shortCalls;
  for (const Form& f : kShortForms) {
    if (wcscmp(path, f.from) == 0) return Copy(f.to, out, size);
  }
  SetLastError(ERROR_PATH_NOT_FOUND);
  return 0;
}

const PathFormSteps kSteps = {LongPath, ShortPath};

}  // namespace path_forms

struct CarryCase {
  const wchar_t* path;
  const char* carried;         // null: absent
  const wchar_t* uncarried;    // what the user is told of, when absent
};

TEST(PathFromWide, ShortensOnlyTheLevelsThatTheCodePageLacks) {
  const CarryCase cases[] = {
      // Nothing to shorten: Windows is not asked for short names.
      {L"C:\\Apps\\foobar2000\\foobar2000.exe", "C:\\Apps\\foobar2000\\foobar2000.exe", nullptr},
      {L"C:\\\u97F3\u4E50\\\u904B\\foobar2000.exe", "C:\\音乐\\運\\foobar2000.exe", nullptr},
      {L"C:\\", "C:\\", nullptr},
      // One level shortened; the levels around it and the file keep their
      // long names ("Program Files", not PROGRA~1; foobar2000.exe).
      {L"C:\\Apps\\S\u00F8ren\\foobar2000.exe", "C:\\Apps\\SREN~1\\foobar2000.exe", nullptr},
      {L"C:\\Program Files\\\u97F3\u4E50\U0001F3B5\\Player\\foobar2000.exe",
       "C:\\Program Files\\D35F~1\\Player\\foobar2000.exe", nullptr},
      {L"C:\\Apps\\\U00020000\\foobar2000.exe", "C:\\Apps\\2000~1\\foobar2000.exe", nullptr},
      // A folder path keeps its closing backslash.
      {L"C:\\Users\\\uC0AC\uC6A9\uC790\\AppData\\Roaming\\",
       "C:\\Users\\C0AC~1\\AppData\\Roaming\\", nullptr},
      {L"\\\\server\\share\\S\u00F8ren\\foobar2000.exe", "\\\\server\\share\\SREN~1\\foobar2000.exe",
       nullptr},
      // A path given in short form is taken by its long names.
      {L"C:\\PROGRA~1\\FOOBAR~1\\FOOBAR~1.EXE", "C:\\Program Files\\foobar2000\\foobar2000.exe",
       nullptr},
      // No short name, or one the code page lacks too: the folder is named.
      {L"D:\\\u00C6bler\\Player\\foobar2000.exe", nullptr, L"D:\\\u00C6bler"},
      {L"E:\\\u00C6bler\\foobar2000.exe", nullptr, L"E:\\\u00C6bler"},
      // Windows cannot say (the folder is gone).
      {L"F:\\S\u00F8ren\\foobar2000.exe", nullptr, L"F:\\S\u00F8ren"},
      // A server's or a share's name has no short form.
      {L"\\\\s\u00F8rver\\share\\foobar2000.exe", nullptr, L"\\\\s\u00F8rver\\share\\"},
      {nullptr, nullptr, L""},
      {L"", nullptr, L""},
  };
  for (const CarryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.path ? c.path : L"<null>"));
    WideString uncarried;
    uncarried.Append(L"left from before");
    path_forms::g_shortCalls = 0;
    Text carried = PathFromWide(c.path, &uncarried, path_forms::kSteps);
    EXPECT_EQ(Bytes(carried), c.carried ? std::string(c.carried) : "<absent>");
    EXPECT_EQ(std::wstring(uncarried.Str()), c.uncarried ? c.uncarried : L"");
    if (c.carried && !std::string(c.carried).empty() &&
        std::string(c.carried).find('~') == std::string::npos) {
      EXPECT_EQ(path_forms::g_shortCalls, 0) << "a short name was asked for without need";
    }
  }
}

// The same on Wine's real folders: only the level with a character that the
// code page lacks is shortened, and the carried path names the folder.
TEST(PathFromWide, OnAFolderOfThisSystemNamesTheSameFolder) {
  ScratchFolder scratch;
  std::wstring base = std::wstring(WideText(scratch.Path().c_str()).Str());
  for (const wchar_t* name : {L"S\u00F8ren", L"\u97F3\u4E50\U0001F3B5", L"\U00020000"}) {
    SCOPED_TRACE(testing::Message() << name);
    std::wstring folder = base + L"\\" + name;
    std::wstring player = folder + L"\\Player";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(player.c_str(), nullptr));
    Text path = PathFromWide((player + L"\\foobar2000.exe").c_str());
    ASSERT_FALSE(path.IsEmpty());
    std::string carried = path.Str();
    EXPECT_EQ(carried.find('?'), std::string::npos) << carried;
    EXPECT_EQ(carried.rfind(scratch.Path() + "\\", 0), 0u) << carried;
    EXPECT_EQ(carried.substr(carried.size() - 22), "\\Player\\foobar2000.exe") << carried;
    std::string shortLevel = carried.substr(scratch.Path().size() + 1,
                                            carried.size() - 22 - scratch.Path().size() - 1);
    EXPECT_EQ(shortLevel.find('\\'), std::string::npos) << carried;
    // The carried folder is the same folder, and Windows shows it by its
    // long names again.
    WideText back(JoinText(LeftText(path, static_cast<int>(carried.size()) - 15), ""));
    DWORD attributes = GetFileAttributesW(back.Str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << carried;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    WideString shown;
    AppendLongPath(shown, LeftText(path, static_cast<int>(carried.size()) - 15));
    EXPECT_EQ(std::wstring(shown.Str()), player);
    RemoveDirectoryW(player.c_str());
    RemoveDirectoryW(folder.c_str());
  }
  EXPECT_TRUE(PathFromWide((base + L"\\\uD55C missing").c_str()).IsAbsent());
  EXPECT_EQ(Bytes(PathFromWide((base + L"\\\u6E29 missing").c_str())),
            std::string(scratch.Path()) + "\\\xCE\xC2 missing");
}

}  // namespace
