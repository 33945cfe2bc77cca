// The winutil routines that need no other process: kernel-path
// normalisation, cutting the file name off a path, the system directory,
// the snapshot's retry and the instance mark's verdict through their seams,
// and hex digests by the CryptoAPI.
#include <windows.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "host/text/text.h"
#include "test_paths.h"
#include "winutil/hex_digest.h"
#include "winutil/image_path.h"
#include "winutil/image_version.h"
#include "winutil/single_instance.h"

namespace {

std::string Show(const Text& t) { return t.IsAbsent() ? "<absent>" : "\"" + std::string(t.Str()) + "\""; }
std::string Show(const char* s) { return s ? "\"" + std::string(s) + "\"" : "<absent>"; }

// Sets SystemRoot for one test and puts the old value back.
class SystemRootValue {
 public:
  explicit SystemRootValue(const char* value) {
    DWORD n = GetEnvironmentVariableA("SystemRoot", saved_, sizeof saved_);
    hadValue_ = n > 0 && n < sizeof saved_;
    SetEnvironmentVariableA("SystemRoot", value);
  }
  ~SystemRootValue() { SetEnvironmentVariableA("SystemRoot", hadValue_ ? saved_ : nullptr); }

 private:
  char saved_[MAX_PATH] = {};
  bool hadValue_ = false;
};

TEST(ImagePath, NormalizeModulePath) {
  SystemRootValue systemRoot("C:\\Windows");
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"\\SystemRoot\\System32\\smss.exe", "C:\\Windows\\System32\\smss.exe"},
      {"\\??\\C:\\Windows\\system32\\csrss.exe", "C:\\Windows\\system32\\csrss.exe"},
      // The prefix test is case-sensitive.
      {"\\systemroot\\System32\\smss.exe", "\\systemroot\\System32\\smss.exe"},
      {"\\SYSTEMROOT\\System32\\smss.exe", "\\SYSTEMROOT\\System32\\smss.exe"},
      {"D:\\Apps\\foobar2000\\foobar2000.exe", "D:\\Apps\\foobar2000\\foobar2000.exe"},
      {"\\\\?\\C:\\long\\player.exe", "\\\\?\\C:\\long\\player.exe"},
      // Eleven bytes, one occurrence, from the start only.
      {"\\SystemRootX\\a.exe", "C:\\WindowsX\\a.exe"},
      {"\\SystemRoot\\SystemRoot\\a.exe", "C:\\Windows\\SystemRoot\\a.exe"},
      {"\\??\\\\??\\a.exe", "\\??\\a.exe"},
      {"C:\\x\\??\\a.exe", "C:\\x\\??\\a.exe"},
      {"\\SystemRoot", "C:\\Windows"},
      {"\\??\\", nullptr},
      {"\\??", "\\??"},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.path));
    Text result = NormalizeModulePath(c.path);
    EXPECT_EQ(CompareText(result, c.expected), 0)
        << Show(result) << " instead of " << Show(c.expected);
  }
}

TEST(ImagePath, NormalizeModulePathWithoutSystemRoot) {
  SystemRootValue systemRoot(nullptr);
  Text result = NormalizeModulePath("\\SystemRoot\\System32\\smss.exe");
  EXPECT_EQ(CompareText(result, "\\System32\\smss.exe"), 0) << Show(result);
}

TEST(ImagePath, DropTrailingChars) {
  struct Case {
    const char* text;
    int count;
    const char* expected;
  } cases[] = {
      {"D:\\Apps\\foobar2000\\foobar2000.exe", 15, "D:\\Apps\\foobar2000"},
      {"abc", 0, "abc"},
      {"abc", 1, "ab"},
      {"abc", 3, nullptr},
      {"abc", 5, nullptr},
      {"abc", INT_MAX, nullptr},
      {"abc", -2, "abc"},
      {"abc", INT_MIN, "abc"},  // 3 - INT_MIN does not fit an int
      {"中文", 1, "\xD6\xD0\xCE"},
      {"", 0, nullptr},
      {nullptr, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.text) + " less " + std::to_string(c.count));
    Text result = DropTrailingChars(c.text, c.count);
    EXPECT_EQ(Show(result), Show(c.expected));
  }
}

TEST(ImagePath, SystemDirectoryEndsWithOneBackslash) {
  char reported[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(reported, MAX_PATH);
  ASSERT_GT(length, 0u);
  ASSERT_NE(reported[length - 1], '\\');
  Text path = GetSystemDirectoryPath();
  EXPECT_EQ(Show(path), Show((std::string(reported) + "\\").c_str()));
}

// The module snapshot is taken again while Windows answers ERROR_BAD_LENGTH
// (a module loading or unloading meanwhile), and only then. A scripted step
// stands in for CreateToolhelp32Snapshot, which Wine never fails that way.
struct ScriptedSnapshots {
  static int calls;
  static int badLengthsBefore;  // how many calls fail with ERROR_BAD_LENGTH first
  static DWORD finalError;      // then 0 gives a handle, else a failure with it
  static HANDLE WINAPI Take(DWORD flags, DWORD processId) {
    ++calls;
    EXPECT_EQ(flags, static_cast<DWORD>(TH32CS_SNAPMODULE));
    EXPECT_EQ(processId, 1234u);
    if (calls <= badLengthsBefore) {
      SetLastError(ERROR_BAD_LENGTH);
      return INVALID_HANDLE_VALUE;
    }
    if (finalError) {
      SetLastError(finalError);
      return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(0x5678);
  }
};
int ScriptedSnapshots::calls = 0;
int ScriptedSnapshots::badLengthsBefore = 0;
DWORD ScriptedSnapshots::finalError = 0;

TEST(ImagePath, SnapshotIsRetriedOnlyOnBadLength) {
  const HANDLE kTaken = reinterpret_cast<HANDLE>(0x5678);
  struct Case {
    int badLengthsBefore;
    DWORD finalError;
    HANDLE expected;
    int calls;
  } cases[] = {
      {0, 0, kTaken, 1},
      {2, 0, kTaken, 3},
      {9, 0, kTaken, 10},
      {0, ERROR_PARTIAL_COPY, INVALID_HANDLE_VALUE, 1},  // a 64-bit process seen from 32 bits
      {0, ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE, 1},
      {3, ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE, 4},  // the process ended meanwhile
      {100, 0, INVALID_HANDLE_VALUE, 10},                      // never more than ten tries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.badLengthsBefore) + " bad lengths, then error " +
                 std::to_string(c.finalError));
    ScriptedSnapshots::calls = 0;
    ScriptedSnapshots::badLengthsBefore = c.badLengthsBefore;
    ScriptedSnapshots::finalError = c.finalError;
    EXPECT_EQ(TakeModuleSnapshot(1234, ScriptedSnapshots::Take), c.expected);
    EXPECT_EQ(ScriptedSnapshots::calls, c.calls);
  }
}

// Whether another installer holds the instance mark, from what OpenEventA and
// CreateEventA answered. An elevated installer's mark can be neither opened
// nor created from a process of lower integrity (ERROR_ACCESS_DENIED).
// A VS_VERSION_INFO block as a resource compiler writes it: header, key,
// padding, the fixed part with the file version 2.24.1.0, nothing after.
std::string VersionBlock() {
  std::string b(92, '\0');
  auto put16 = [&](size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  auto put32 = [&](size_t at, unsigned v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  put16(0, 92);  // wLength
  put16(2, 52);  // wValueLength
  put16(4, 0);   // wType: binary
  const wchar_t key[] = L"VS_VERSION_INFO";
  for (size_t i = 0; i < sizeof key / sizeof key[0]; ++i) put16(6 + 2 * i, key[i]);
  put32(40, 0xFEEF04BD);          // signature
  put32(44, 0x00010000);          // struct version
  put32(48, (2u << 16) | 24u);    // dwFileVersionMS: 2.24
  put32(52, (1u << 16) | 0u);     // dwFileVersionLS: .1.0
  return b;
}

TEST(ImageVersion, ParseFileVersionReadsOnlyAWholeBlock) {
  struct Case {
    const char* name;
    size_t at;           // a byte changed, or none (SIZE_MAX)
    char value;
    size_t size;         // bytes handed over
    bool parsed;
  } cases[] = {
      {"whole", SIZE_MAX, 0, 92, true},
      {"cut short", SIZE_MAX, 0, 91, false},
      {"empty", SIZE_MAX, 0, 0, false},
      {"length beyond the data", 0, 93, 92, false},
      {"length too small", 0, 60, 92, false},
      {"no fixed part", 2, 0, 92, false},
      {"fixed part too small", 2, 51, 92, false},
      {"another key", 6, 'W', 92, false},
      {"a wrong signature", 40, 0x00, 92, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string block = VersionBlock();
    if (c.at != SIZE_MAX) block[c.at] = c.value;
    uint32_t versionMs = 0xDEADBEEF;
    EXPECT_EQ(ParseFileVersion(ByteView(block.data(), static_cast<uint32_t>(c.size)), &versionMs),
              c.parsed);
    if (c.parsed) {
      EXPECT_EQ(versionMs, (2u << 16) | 24u);
    }
  }
  uint32_t versionMs = 0;
  EXPECT_FALSE(ParseFileVersion(ByteView(nullptr, 0), &versionMs));
}

TEST(ImageVersion, ExecutableMajorVersionOfRealFiles) {
  const std::string dist = FB2K_DIST_DIR;
  const std::string helpers = FB2K_HELPERS_DIR;
  struct Case {
    std::string path;
    int major;
  } cases[] = {
      // The installers carry version 1.0.0.0; the stand-in players as built.
      {dist + "\\brisko-installer.exe", 1},
      {helpers + "\\fakeplayer-v1.exe", 1},
      {helpers + "\\fakeplayer-v2.exe", 2},
      // No version information, no file, not an executable.
      {helpers + "\\fakeplayer.exe", 0},
      {helpers + "\\no-such-player.exe", 0},
      {std::string(FB2K_SOURCE_DIR) + "\\README.md", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExecutableMajorVersion(c.path.c_str()), c.major);
  }
}

TEST(SingleInstanceMark, WhoHoldsTheMark) {
  using Step = InstanceMarkStep;
  struct Case {
    Step step;
    bool gotHandle;
    DWORD lastError;
    bool heldElsewhere;
  } cases[] = {
      {Step::kOpen, true, ERROR_SUCCESS, true},
      {Step::kOpen, false, ERROR_FILE_NOT_FOUND, false},
      {Step::kOpen, false, ERROR_ACCESS_DENIED, true},
      {Step::kOpen, false, ERROR_INVALID_HANDLE, false},  // the name is another kind of object
      {Step::kCreate, true, ERROR_SUCCESS, false},
      {Step::kCreate, true, ERROR_ALREADY_EXISTS, true},
      {Step::kCreate, false, ERROR_ACCESS_DENIED, true},
      {Step::kCreate, false, ERROR_INVALID_HANDLE, false},  // runs without holding a mark
      {Step::kCreate, false, ERROR_SUCCESS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step == Step::kOpen ? "open" : "create") +
                 (c.gotHandle ? " with a handle" : " without") + ", error " +
                 std::to_string(c.lastError));
    EXPECT_EQ(MarkHeldElsewhere(c.step, c.gotHandle, c.lastError), c.heldElsewhere);
  }
}

constexpr int kMd5 = CALG_MD5;

TEST(HexDigest, Md5HexOfTheRfc1321Suite) {
  struct Case {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // The text whose digest names the default instance, in code page 936.
      {"你懒得输入，我就写死，略略", "917b41c1b5ace220c8b4dcacd5857727"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.message));
    Bytes data = TextToBytes(c.message);
    std::string lower = c.digest;
    std::string upper = lower;
    for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));

    EXPECT_EQ(Show(Md5Hex(data)), Show(lower.c_str()));
    EXPECT_EQ(Show(Md5Hex(data, true)), Show(upper.c_str()));
    EXPECT_EQ(Show(Md5Hex(data, false, true)), Show(lower.substr(8, 16).c_str()));
    EXPECT_EQ(Show(Md5Hex(data, true, true)), Show(upper.substr(8, 16).c_str()));
    EXPECT_EQ(Show(HashHex(data, kMd5, 16)), Show(upper.c_str()));
  }
  EXPECT_EQ(BytesLength(TextToBytes("你懒得输入，我就写死，略略")), 26u)
      << "the default name's text in code page 936";
}

TEST(HexDigest, BytesAreHashedWhole) {
  // Zero bytes inside the buffer count like any other byte.
  struct Case {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {std::string("\0\0\0", 3), "693e9af84d3dfcc71e640e005bdc5e2e"},
      {std::string("\xB1\x5C\0\xFF", 4), "e0979124ed7727fcffadcefb73077a4d"},
  };
  for (const Case& c : cases) {
    Bytes data(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    EXPECT_EQ(Show(Md5Hex(data)), Show(c.digest));
  }
}

TEST(HexDigest, DigitOrderAndZeroNibbles) {
  // MD5("fb2k-30551") begins with the bytes 0F A0.
  Bytes data = TextToBytes("fb2k-30551");
  EXPECT_EQ(Show(HashHex(data, kMd5, 16)), Show("0FA0F0F863A0C6319F2B7FCD1FFBF9C6"));
  EXPECT_EQ(Show(Md5Hex(data)), Show("0fa0f0f863a0c6319f2b7fcd1ffbf9c6"));
}

TEST(HexDigest, HashHexLengthsAndAlgorithms) {
  Bytes abc = TextToBytes("abc");
  struct Case {
    int algorithmId;
    int hashLength;
    const char* expected;
  } cases[] = {
      {kMd5, 16, "900150983CD24FB0D6963F7D28E17F72"},
      {kMd5, 32, "900150983CD24FB0D6963F7D28E17F72"},  // two digits per byte written
      {kMd5, 8, nullptr},                              // too small for the digest
      {kMd5, 15, nullptr},
      {kMd5, 0, nullptr},
      {kMd5, -16, nullptr},
      {CALG_SHA1, 20, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {CALG_SHA1, 16, nullptr},
      {0x1234, 16, nullptr},  // no such algorithm
      {0, 16, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("algorithm " + std::to_string(c.algorithmId) + ", length " +
                 std::to_string(c.hashLength));
    EXPECT_EQ(Show(HashHex(abc, c.algorithmId, c.hashLength)), Show(c.expected));
  }
}

TEST(HexDigest, AbsentBufferIsTheEmptyMessage) {
  EXPECT_EQ(Show(Md5Hex(Bytes())), Show("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(Show(HashHex(Bytes(), kMd5, 16)), Show("D41D8CD98F00B204E9800998ECF8427E"));
}

// The payload's digest: FIPS 180-2's examples, and a message that spans
// several blocks.
TEST(HexDigest, Sha256DigestOfKnownMessages) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digest);
    uint8_t digest[kSha256Length] = {};
    ASSERT_TRUE(Sha256Digest(ByteView(c.message.data(), static_cast<uint32_t>(c.message.size())),
                             digest));
    char hex[2 * kSha256Length + 1] = {};
    for (int i = 0; i < kSha256Length; ++i) wsprintfA(hex + 2 * i, "%02x", digest[i]);
    EXPECT_STREQ(hex, c.digest);
  }
}

}  // namespace
