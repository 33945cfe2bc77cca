// Text and byte-buffer operations, by table: exact inputs and the exact
// bytes (or absence) of each result. Byte escapes spell the double-byte
// characters whose second byte looks like ASCII: B1 5C is a character whose
// trail byte equals a backslash, D5 41 one whose trail byte equals 'A'.
#include <windows.h>

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "host/text/text.h"

namespace {

// A printable form that tells absent, empty and every byte apart.
std::string Show(const char* bytes) {
  // Tested before the loop, which reads through the pointer. The result carries no quotes, so a
  // real text that spells <absent> is still told apart: it would print inside quotes.
  if (!bytes) return "<absent>";
  std::string out = "\"";
  for (const char* p = bytes; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Backslash and quote are escaped as well, so an escape in the output can't be mistaken for
    // text and the closing quote stays unambiguous: B1 5C prints as \xB1\x5C, and a lone backslash
    // as \x5C.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      // An escape takes four characters and the terminating zero, so eight bytes leave room to
      // spare.
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + "\"";
}
// Goes through Ptr() and not Str(): Str() turns an absent text into "", which would hide the
// difference the tables check for.
std::string Show(const Text& t) { return Show(t.Ptr()); }

// The loop is bounded by Size() and not by a zero byte, so zeros inside a buffer are printed. Each
// byte is followed by a space, the last one too, which is why expected strings read like "D6 D0 "
// with a space at the end.
std::string ShowBytes(const Bytes& b) {
  if (b.IsAbsent()) return "<absent>";
  std::string out;
  for (uint32_t i = 0; i < b.Size(); ++i) {
    char hex[4];
    // Two digits, the space and the terminating zero fill the four bytes of hex exactly; a longer
    // format needs a larger array.
    snprintf(hex, sizeof hex, "%02X ", b.Data()[i]);
    out += hex;
  }
  return out;
}

// A text argument: nullptr stands for an absent text.
Text Arg(const char* s) { return s ? Text(s) : Text(); }

// Has two uses: the expected output of ShowBytes for an absent buffer, and a marker in the
// JoinText table that is recognised by its address. Rows must name this array, since a literal
// with the same characters may have another address.
const char kAbsent[] = "<absent>";
// Marks a FindText row that calls the form without a start. INT_MIN itself can therefore not be
// tested as a start; the row with -5 covers negative starts.
constexpr int kOmitted = INT_MIN;

TEST(TextRepresentation, AbsentAndEmptyDifferOnlyAsPointers) {
  Text absent;
  Text empty("");
  EXPECT_EQ(absent.Ptr(), nullptr);
  // Must stop the test on failure, because the next line reads through the pointer.
  ASSERT_NE(empty.Ptr(), nullptr);
  EXPECT_EQ(empty.Ptr()[0], 0);
  EXPECT_EQ(CompareText(absent, empty), 0);
  EXPECT_EQ(TextLength(absent), TextLength(empty));
  EXPECT_STREQ(absent.Str(), "");
}

// Checks that a copy has storage of its own and that releasing is repeatable: ReleaseText leaves
// its argument absent and accepts one that already is.
TEST(TextRepresentation, ReleaseAndCopies) {
  Text absent;
  ReleaseText(absent);  // nothing to give back
  EXPECT_TRUE(absent.IsAbsent());

  Text original("abc");
  Text copy = original;
  // Writes into the copy only. If both objects shared one buffer, the original would now read
  // "Xbc" and the next check would fail.
  copy.Buffer()[0] = 'X';
  EXPECT_EQ(Show(original), Show("abc"));
  ReleaseText(copy);
  EXPECT_TRUE(copy.IsAbsent());
  // The second release of the same object must do nothing; the check after it shows that the
  // original's bytes outlived both releases.
  ReleaseText(copy);
  EXPECT_EQ(Show(original), Show("abc"));

  Bytes buffer = BlankBytes(3);
  ReleaseText(buffer);
  EXPECT_TRUE(buffer.IsAbsent());
  EXPECT_EQ(BytesLength(buffer), 0u);
}

// A join of nothing is a present, empty text, whereas LeftText, ToLowerText and ReplaceText give
// an absent text when their result is empty. Callers may therefore rely on a non-null pointer
// here.
TEST(TextOperations, JoinText) {
  struct Case {
    const char* a;
    const char* b;
    const char* c;  // kAbsent: the two-part form
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, kAbsent, ""},
      {"", nullptr, kAbsent, ""},
      {nullptr, nullptr, nullptr, ""},
      {"ab", nullptr, kAbsent, "ab"},
      {nullptr, "cd", kAbsent, "cd"},
      {"ab", "cd", kAbsent, "abcd"},
      {"您已运行", "Brisko", "配置", "您已运行Brisko配置"},
      {"C:\\dir", "\\", "\xB1\x5C", "C:\\dir\\\xB1\x5C"},
      {"a", "", "b", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.a) + " + " + Show(c.b) + " + " + Show(c.c));
    Text a = Arg(c.a), b = Arg(c.b);
    // Compares pointers, not characters. A nullptr in the third column is a real absent third part
    // and goes to the three-part form; only the marker selects the two-part one.
    Text joined = c.c == kAbsent ? JoinText(a, b) : JoinText(a, b, Arg(c.c));
    ASSERT_FALSE(joined.IsAbsent()) << "JoinText always yields a present text";
    EXPECT_EQ(Show(joined), Show(c.expected));
    EXPECT_EQ(Show(a), Show(c.a)) << "parts are left as they are";
  }
  // Although the joined text is present and the other absent, the two compare equal, since
  // CompareText doesn't tell empty from absent.
  EXPECT_EQ(CompareText(JoinText(Text(), Text()), Text()), 0);
}

// The order is by unsigned byte value. 中 starts with D6, above the 7A of 'z'; compared as signed
// chars, D6 would be negative and the result would turn from 1 to -1.
TEST(TextOperations, CompareText) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {nullptr, nullptr, 0},
      {nullptr, "", 0},
      {"", nullptr, 0},
      {"", "", 0},
      {nullptr, "a", -1},
      {"a", nullptr, 1},
      {"", "a", -1},
      {"abc", "abc", 0},
      {"ab", "aB", 1},  // 0x62 above 0x42: case matters
      {"aB", "ab", -1},
      {"a", "z", -1},  // only -1, 0 and 1, never the byte difference
      {"z", "a", 1},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"中", "z", 1},  // bytes from 0x80 up sort after ASCII
      {"~", "\x80", -1},
      {"a\xFF", "a\x01", 1},
      {"\xB1\x5C", "\xB1\x5C", 0},
      {"\xB1\x5C", "\xB1\x5D", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.a) + " vs " + Show(c.b));
    EXPECT_EQ(CompareText(Arg(c.a), Arg(c.b)), c.expected);
    // Runs the same rows with raw pointers, so a null pointer has to be accepted just as an absent
    // Text is.
    EXPECT_EQ(CompareText(c.a, c.b), c.expected) << "as literals";
  }
}

// Lengths count bytes, not characters: 中文 is 4, and a lead byte without its second byte still
// counts as one.
TEST(TextOperations, TextLength) {
  struct Case {
    const char* t;
    int expected;
  } cases[] = {
      {nullptr, 0}, {"", 0}, {"abc", 3}, {"中文", 4}, {"a\xB1", 2}, {"C:\\x\\", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t));
    EXPECT_EQ(TextLength(Arg(c.t)), c.expected);
  }
}

// Rows shared by LeftText and RightText. An expected nullptr means an absent result; an empty one
// would print as "" and fail the comparison.
struct CutCase {
  const char* t;
  int n;
  const char* expected;
};

// n counts bytes and is limited to the text's length; zero and below give an absent text. Pairs
// are not kept whole: 中文 is D6 D0 CE C4, so n=3 ends with the lone lead byte CE.
TEST(TextOperations, LeftText) {
  const CutCase cases[] = {
      {"hello", 0, nullptr},
      {"hello", -1, nullptr},
      {"hello", INT_MIN, nullptr},
      {"hello", 2, "he"},
      {"hello", 5, "hello"},
      {"hello", 100, "hello"},
      {"hello", INT_MAX, "hello"},
      {"中文", 1, "\xD6"},  // cuts a pair: a lone lead byte
      {"中文", 3, "中\xCE"},
      {nullptr, 3, nullptr},
      {"", 3, nullptr},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(Show(c.t) + " n=" + std::to_string(c.n));
    EXPECT_EQ(Show(LeftText(Arg(c.t), c.n)), Show(c.expected));
  }
}

// The last byte alone can't tell whether a path ends with a backslash character: after B1 5C,
// RightText(t, 1) gives the same "\" as after a real one. Such a test needs a walk from the start
// of the text.
TEST(TextOperations, RightText) {
  const CutCase cases[] = {
      {"hello", -1, nullptr},
      {"hello", 0, nullptr},
      {"hello", 2, "lo"},
      {"hello", 5, "hello"},
      {"hello", 100, "hello"},
      {"hello", INT_MAX, "hello"},
      {"C:\\dir\\", 1, "\\"},
      {"C:\\\xB1\x5C", 1, "\\"},  // a trail byte, cut on its own
      {"中文", 1, "\xC4"},
      {nullptr, 1, nullptr},
      {"", 1, nullptr},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(Show(c.t) + " n=" + std::to_string(c.n));
    EXPECT_EQ(Show(RightText(Arg(c.t), c.n)), Show(c.expected));
  }
}

// start counts bytes from 1, and a start below 1 gives an absent text instead of being raised to 1
// as in FindText and ReplaceText. A count past the end is cut short: start 30 of 32 with n=16
// yields positions 30 to 32, "TUV". With n=INT_MAX, start + n would overflow an int.
TEST(TextOperations, MidText) {
  const char* k32 = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  struct Case {
    const char* t;
    int start;
    int n;
    const char* expected;
  } cases[] = {
      {k32, 9, 16, "89ABCDEFGHIJKLMN"},
      {k32, 1, 32, k32},
      {k32, 1, INT_MAX, k32},
      {k32, 30, 16, "TUV"},
      {k32, 32, 1, "V"},
      {k32, 33, 1, nullptr},
      {k32, INT_MAX, 1, nullptr},
      {k32, 0, 3, nullptr},
      {k32, -1, 3, nullptr},
      {k32, 1, 0, nullptr},
      {k32, 1, -4, nullptr},
      {"中文", 2, 2, "\xD0\xCE"},  // cuts across two pairs
      {nullptr, 1, 1, nullptr},
      {"", 1, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t) + " start=" + std::to_string(c.start) + " n=" + std::to_string(c.n));
    EXPECT_EQ(Show(MidText(Arg(c.t), c.start, c.n)), Show(c.expected));
  }
}

// Only the low eight bits of the code count: 321 is 0x141 and gives 0x41, "A"; -191 + 256 is 65,
// "A" again. 256 leaves zero, which like code 0 gives an absent text.
TEST(TextOperations, CharFromCode) {
  struct Case {
    int code;
    const char* expected;
  } cases[] = {
      {0, nullptr}, {256, nullptr}, {65, "A"}, {321, "A"}, {-191, "A"},
      {92, "\\"},   {0xB1, "\xB1"}, {-1, "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Text t = CharFromCode(c.code);
    EXPECT_EQ(Show(t), Show(c.expected));
  }
  EXPECT_EQ(CharFromCode(0).Ptr(), nullptr) << "reaches Windows as a null pointer";
}

// Results are byte positions from 1, and -1 (not 0) when nothing is found. The search steps by
// whole characters from the start: in x, D5 41, A it tries positions 1, 2 and 4, so "A" is found
// at 4 and the trail byte at 3 is passed over. A start below 1 acts as 1.
TEST(TextOperations, FindText) {
  struct Case {
    const char* t;
    const char* sought;
    int start;  // kOmitted: the form without a start
    bool ignoreCase;
    int expected;
  } cases[] = {
      // An empty sought text: 1 while the region is not empty.
      {"abc", "", kOmitted, false, 1},
      {"abc", nullptr, kOmitted, false, 1},
      {"abc", "", 2, false, 1},
      {"abc", "", 3, false, 1},
      {"abc", "", 4, false, -1},
      {"", "", kOmitted, false, -1},
      {nullptr, nullptr, kOmitted, false, -1},
      {nullptr, "a", kOmitted, false, -1},
      // Case.
      {"Setup wizard", "Setup", kOmitted, false, 1},
      {"setup wizard", "Setup", kOmitted, false, -1},
      {"setup wizard", "Setup", kOmitted, true, 1},
      {"SETUP WIZARD", "wiz", kOmitted, true, 7},
      {"@[", "`{", kOmitted, true, -1},  // only letters ignore case
      // Positions count from the start of t, whatever the start.
      {"abcabc", "bc", kOmitted, false, 2},
      {"abcabc", "bc", 0, false, 2},
      {"abcabc", "bc", -5, false, 2},
      {"abcabc", "bc", 2, false, 2},
      {"abcabc", "bc", 3, false, 5},
      {"abcabc", "bc", 6, false, -1},
      {"abcabc", "bc", 7, false, -1},
      {"abc", "abcd", kOmitted, false, -1},
      {"abc", "abc", kOmitted, false, 1},
      // A trail byte never starts a match.
      {"\xB1\x5C", "\\", kOmitted, false, -1},
      {"\xB1\x5C\\", "\\", kOmitted, false, 3},
      {"\xD5\x41", "A", kOmitted, false, -1},
      {"\xD5\x41", "a", kOmitted, true, -1},
      {"x\xD5\x41" "A", "A", kOmitted, false, 4},
      {"\xB1\x5C\xB1\x5C", "\x5C\xB1", kOmitted, false, -1},
      {"中文中", "文", kOmitted, false, 3},
      {"中文中", "中", 3, false, 5},
      // ...unless the search starts on it.
      {"\xB1\x5C", "\\", 2, false, 2},
      // A lead byte at the very end is still compared, then the walk ends.
      {"a\xB1", "\xB1", kOmitted, false, 2},
      {"\xB1", "\xB1", kOmitted, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t) + " in search of " + Show(c.sought) + " start=" +
                 (c.start == kOmitted ? std::string("omitted") : std::to_string(c.start)) +
                 (c.ignoreCase ? " ignoring case" : ""));
    // The form without a start takes the case flag as its third argument. Passing kOmitted on as a
    // start would leave that form untested.
    int found = c.start == kOmitted ? FindText(Arg(c.t), Arg(c.sought), c.ignoreCase)
                                    : FindText(Arg(c.t), Arg(c.sought), c.start, c.ignoreCase);
    EXPECT_EQ(found, c.expected);
  }
}

// Only A to Z change, and only where they are characters of their own. In C8 41 41 the first 41 is
// a trail byte and stays, while the second is the letter 'A' and becomes 61.
TEST(TextOperations, ToLowerText) {
  struct Case {
    const char* t;
    const char* expected;
  } cases[] = {
      {"FooBar2000.EXE", "foobar2000.exe"},
      {"abc", "abc"},
      {"", nullptr},
      {nullptr, nullptr},
      {"Hello 中文 WORLD", "hello 中文 world"},
      {"\xD5\x41Z", "\xD5\x41z"},   // the trail byte 'A' stays
      {"\xB1\x5A", "\xB1\x5A"},
      {"\xC8\x41\x41", "\xC8\x41\x61"},
      {"A\xB1", "a\xB1"},  // a lead byte at the end ends the walk
      {"@[`{Z", "@[`{z"},  // the neighbours of A-Z stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t));
    Text t = Arg(c.t);
    EXPECT_EQ(Show(ToLowerText(t)), Show(c.expected));
    EXPECT_EQ(Show(t), Show(c.t)) << "the argument stays as it was";
  }
}

// The walk goes on behind each match in the source and doesn't look at what it has inserted: "aaa"
// with "aa" to "b" gives "ba". Positions count from 1 in bytes: with start 3, "abab" keeps its
// first two bytes and only the last b is replaced, "abaz".
TEST(TextOperations, ReplaceText) {
  // A count of -1 sets no limit, while 0 replaces nothing and returns a copy.
  constexpr int kAll = -1;
  struct Case {
    const char* t;
    const char* sought;
    const char* replacement;
    int start;
    int count;
    // The opposite sense of FindText's last argument: true here makes case matter, true there
    // ignores it. Take care when moving a flag from one call to the other.
    bool caseSensitive;
    const char* expected;
  } cases[] = {
      // The kernel-path prefix, once, in any letter case.
      {"\\SYSTEMROOT\\x\\systemroot", "\\SystemRoot", "", 1, 1, false, "\\x\\systemroot"},
      {"\\??\\C:\\a\\??\\b", "\\??\\", "", 1, 1, false, "C:\\a\\??\\b"},
      {"aXa", "x", "yy", 1, kAll, false, "ayya"},
      {"aXa", "x", "yy", 1, kAll, true, "aXa"},
      {"a.b.c.d", ".", "/", 1, 2, true, "a/b/c.d"},
      {"aaa", "aa", "b", 1, kAll, true, "ba"},
      {"abab", "b", "", 1, 1, true, "aab"},
      {"abab", "b", nullptr, 1, kAll, true, "aa"},
      {"abab", "ab", nullptr, 1, kAll, true, nullptr},  // empty result: absent
      // Nothing to do: a copy.
      {"abab", "", "z", 1, kAll, true, "abab"},
      {"abab", nullptr, "z", 1, kAll, true, "abab"},
      {"abab", "b", "z", 1, 0, true, "abab"},
      {"abab", "b", "z", 5, kAll, true, "abab"},
      {"", "b", "z", 1, kAll, true, nullptr},
      {nullptr, "b", "z", 1, kAll, true, nullptr},
      // The first start - 1 bytes are copied unchanged.
      {"abab", "b", "z", 3, kAll, true, "abaz"},
      {"abab", "b", "z", 0, kAll, true, "azaz"},
      {"abab", "b", "z", -3, kAll, true, "azaz"},
      {"@", "`", "x", 1, kAll, false, "@"},
      // Double-byte characters are walked as units.
      {"\xB1\x5C\\", "\\", "/", 1, kAll, true, "\xB1\x5C/"},
      {"\xD5\x41" "A", "a", "b", 1, kAll, false, "\xD5\x41" "b"},
      {"\xB1\x5C\xB1\x5C", "\x5C\xB1", "!", 1, kAll, true, "\xB1\x5C\xB1\x5C"},
      {"中文中", "中", "x", 1, kAll, true, "x文x"},
      {"\xB1\x5C", "\\", "/", 2, kAll, true, "\xB1/"},  // start on a trail byte
      {"ab\xB1", "\xB1", "X", 1, kAll, true, "abX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t) + ": " + Show(c.sought) + " -> " + Show(c.replacement) + " start=" +
                 std::to_string(c.start) + " count=" + std::to_string(c.count) +
                 (c.caseSensitive ? "" : " ignoring case"));
    Text t = Arg(c.t);
    Text result =
        ReplaceText(t, Arg(c.sought), Arg(c.replacement), c.start, c.count, c.caseSensitive);
    EXPECT_EQ(Show(result), Show(c.expected));
    EXPECT_EQ(Show(t), Show(c.t)) << "the argument stays as it was";
  }
}

// The buffer holds the text's bytes without the terminating zero. An empty text gives an absent
// buffer, just as an absent one does.
TEST(TextOperations, TextToBytes) {
  struct Case {
    const char* t;
    const char* expected;
  } cases[] = {
      {"abc", "61 62 63 "},
      {"中", "D6 D0 "},
      {"", kAbsent},
      {nullptr, kAbsent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t));
    EXPECT_EQ(ShowBytes(TextToBytes(Arg(c.t))), c.expected);
  }
}

TEST(TextOperations, BytesToText) {
  struct Case {
    // A std::string built with an explicit length, because the rows contain zero bytes at which a
    // plain literal would end.
    std::string bytes;
    const char* expected;
  } cases[] = {
      {std::string("A\0B", 3), "A"},
      {std::string("AB", 2), "AB"},  // no zero byte: all of them
      {std::string("\0A", 2), nullptr},
      {std::string(), nullptr},
      {std::string("\xB1\x5C\0\xFF", 4), "\xB1\x5C"},
  };
  for (const Case& c : cases) {
    // Traces the size and not the content, as Show stops at the first zero byte and would hide
    // what sets these rows apart.
    SCOPED_TRACE(c.bytes.size());
    Bytes b(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    EXPECT_EQ(Show(BytesToText(b)), Show(c.expected));
    // The form that takes a pointer and a size must agree with the one that takes Bytes, including
    // at size 0 and with a zero as the first byte.
    EXPECT_EQ(Show(BytesToText(c.bytes.data(), c.bytes.size())), Show(c.expected));
  }
  // A fixed array of a Windows record that the name fills completely: the
  // bytes after the array are not read.
  struct {
    char name[4];
    char after[4];
  } record = {{'a', 'b', 'c', 'd'}, {'x', 'y', 'z', 0}};
  // name has no zero byte, so only the size ends the read. A read up to the next zero would run
  // into the second array and give "abcdxyz".
  EXPECT_EQ(Show(BytesToText(record.name, sizeof record.name)), Show("abcd"));
}

// The length is the stored size, so the zero inside "a\0b" counts and the result is 3. A size of 0
// makes the buffer absent even though the pointer is not null.
TEST(TextOperations, BytesLength) {
  EXPECT_EQ(BytesLength(Bytes()), 0u);
  EXPECT_EQ(BytesLength(TextToBytes("abc")), 3u);
  EXPECT_EQ(BytesLength(Bytes("a\0b", 3)), 3u);
  EXPECT_TRUE(Bytes("abc", 0).IsAbsent());
}

// Zero and negative counts give an absent text, so code that uses the result as an output buffer
// must ask for at least one byte.
TEST(TextOperations, BlankText) {
  struct Case {
    int n;
    const char* expected;
  } cases[] = {
      {50, "                                                  "},
      {1, " "},
      {0, nullptr},
      {-5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Text blank = BlankText(c.n);
    EXPECT_EQ(Show(blank), Show(c.expected));
  }
  // It serves as an output buffer of n bytes plus the terminating zero.
  Text buffer = BlankText(3);
  // The count given to lstrcpynA includes the terminating zero: 4 copies "xyz" and the zero,
  // dropping the "!", and so fills the three blanks and the byte after them exactly.
  lstrcpynA(buffer.Buffer(), "xyz!", 4);
  EXPECT_EQ(Show(buffer), Show("xyz"));
}

// Filled with zero bytes where BlankText fills with spaces; counts below 1 again give an absent
// result.
TEST(TextOperations, BlankBytes) {
  struct Case {
    int n;
    const char* expected;
  } cases[] = {
      {4, "00 00 00 00 "},
      {1, "00 "},
      {0, kAbsent},
      {-5, kAbsent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(ShowBytes(BlankBytes(c.n)), c.expected);
  }
}

// A variable that is set but empty reads as absent, the same as one that isn't set, so callers
// can't tell the two apart. Names match in any letter case, and an empty or absent name gives an
// absent text.
TEST(TextOperations, GetEnvironmentText) {
  ASSERT_TRUE(SetEnvironmentVariableA("FB2K_TEXT_TEST_VALUE", "C:\\中文\\\xB1\x5C"));
  ASSERT_TRUE(SetEnvironmentVariableA("FB2K_TEXT_TEST_EMPTY", ""));
  // A null value deletes the variable, in case the test's environment brought one of that name
  // along.
  SetEnvironmentVariableA("FB2K_TEXT_TEST_UNSET", nullptr);
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"FB2K_TEXT_TEST_VALUE", "C:\\中文\\\xB1\x5C"},
      {"fb2k_text_test_value", "C:\\中文\\\xB1\x5C"},
      {"Fb2k_Text_Test_Value", "C:\\中文\\\xB1\x5C"},
      {"FB2K_TEXT_TEST_EMPTY", nullptr},
      {"FB2K_TEXT_TEST_UNSET", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.name));
    EXPECT_EQ(Show(GetEnvironmentText(Arg(c.name))), Show(c.expected));
  }
}

// The shift keeps the sign, so -16 by 2 is -4 and INT_MIN by 31 is -1. Only the low five bits of
// the count are used: 32 acts as 0, and 36 as 4, which takes 256 to 16. A bare >> can't replace
// it, as C++ leaves counts of 32 and more undefined for a 32-bit int.
TEST(TextOperations, BitAndAndShiftRight) {
  EXPECT_EQ(BitAnd(0xAB, 15), 0x0B);
  EXPECT_EQ(BitAnd(-1, 0x55), 0x55);
  // The form with three operands combines them all: 0xFF and 0xF0 give 0xF0, and that with 0x3C
  // gives 0x30.
  EXPECT_EQ(BitAnd(0xFF, 0xF0, 0x3C), 0x30);
  struct Case {
    int value;
    int count;
    int expected;
  } shifts[] = {
      {0xAB, 4, 0x0A}, {0xFF, 4, 0x0F}, {-16, 2, -4},    {-1, 31, -1},
      {INT_MIN, 31, -1}, {1, 32, 1},   {256, 36, 16}, {0x7F, 0, 0x7F},
  };
  for (const Case& c : shifts) {
    SCOPED_TRACE(std::to_string(c.value) + " >> " + std::to_string(c.count));
    EXPECT_EQ(ShiftRight(c.value, c.count), c.expected);
  }
}

}  // namespace
