// The program's texts are written in UTF-8 and compiled to code page 936
// (-finput-charset=UTF-8 -fexec-charset=GBK). These tables hold the compiled
// bytes against fixed byte sequences and against Windows' own conversion of
// the same text, WideCharToMultiByte(936, L"..."): the compiler's table and
// the system's must agree for every character the program shows.
#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/hex.h"
#include "variant_texts.h"

namespace {

// Windows' code page 936 bytes of a UTF-16 text; *lossy is set when a
// character had no code there and the default character stood in for it.
std::string WindowsCodePage936(const wchar_t* wide, bool* lossy) {
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(936, 0, wide, -1, nullptr, 0, nullptr, &usedDefault);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(936, 0, wide, -1, &out[0], n, nullptr, &usedDefault);
  if (!out.empty()) out.pop_back();  // the terminator
  *lossy = usedDefault != FALSE;
  return out;
}

std::wstring WideFromCodePage936(const std::string& bytes) {
  int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
  return out;
}

TEST(CodePage936Literals, CompileToTheseBytes) {
  const struct {
    const char* text;
    const char* hex;
  } cases[] = {
      {"恭喜", "B9 A7 CF B2"},
      {"信息：", "D0 C5 CF A2 A3 BA"},
      {"小Ostalu-", "D0 A1 4F 73 74 61 6C 75 2D"},
      {"安装(&n)", "B0 B2 D7 B0 28 26 6E 29"},
      {"友情提醒:", "D3 D1 C7 E9 CC E1 D0 D1 3A"},
      {"foobar2000_配置安装器", "66 6F 6F 62 61 72 32 30 30 30 5F C5 E4 D6 C3 B0 B2 D7 B0 C6 F7"},
      {"你懒得输入，我就写死，略略",
       "C4 E3 C0 C1 B5 C3 CA E4 C8 EB A3 AC CE D2 BE CD D0 B4 CB C0 A3 AC C2 D4 C2 D4"},
      {"foobar热键说明", "66 6F 6F 62 61 72 C8 C8 BC FC CB B5 C3 F7"},
      {"、", "A1 A2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.text), c.hex);
}

// Each text once; the table gets it both narrow and wide.
#define TEXT_PAIR(s) {s, L##s}

// The program's fixed texts: window, messages, titles, names.
const struct {
  const char* narrow;
  const wchar_t* wide;
} kProgramTexts[] = {
    TEXT_PAIR("信息："),
    TEXT_PAIR("foobar2000_配置安装器"),
    TEXT_PAIR("-foobar2000配置安装程序"),
    TEXT_PAIR("configuration/foobar热键说明.txt"),
    TEXT_PAIR("安装(&n)"),
    TEXT_PAIR("取消(&q)"),
    TEXT_PAIR("您已运行"),
    TEXT_PAIR("foobar2000配置安装器，请勿重复运行。"),
    TEXT_PAIR("您好，此安装程序需要您先启动Foobar2000媒体播放器后才可运行。请先启动Foobar2000播放器后在运行本安装向导。"),
    TEXT_PAIR("温馨提示"),
    TEXT_PAIR("热键安装失败，请联系开发者解决，对此错误为您带来的困惑，在此真心的像您表示歉意。"),
    TEXT_PAIR("抱歉"),
    TEXT_PAIR("恭喜！"),
    TEXT_PAIR("foobar2000配置 安装成功。请尽情体验更加好用的Foobar2000媒体播放器吧。"),
    TEXT_PAIR("配置"),
    TEXT_PAIR("恭喜"),
    TEXT_PAIR("在您启动Foobar2000播放器过程中可能会弹出安全模式运行的提示，请注意、一定要选择正常启动Foobar2000播放器，"
              "并把下一次不再显示这个对话框 - 每次按正常运行复选框选中。这样下次在Foobar崩溃时就不会在弹出这个提示了。"),
    TEXT_PAIR("重要提示，请一定看完。"),
    TEXT_PAIR("对不起,该进程已打开!"),
    TEXT_PAIR("友情提醒:"),
    TEXT_PAIR("你懒得输入，我就写死，略略"),
};

TEST(CodePage936Literals, ProgramTextsEqualWindowsConversion) {
  for (const auto& t : kProgramTexts) {
    SCOPED_TRACE(Hex(t.narrow));
    bool lossy = true;
    EXPECT_EQ(Hex(t.narrow), Hex(WindowsCodePage936(t.wide, &lossy)));
    EXPECT_FALSE(lossy) << "a character without a code in code page 936";
    EXPECT_TRUE(WideFromCodePage936(t.narrow) == t.wide) << "the bytes read back as another text";
  }
}

class VariantText : public ::testing::TestWithParam<size_t> {};

TEST_P(VariantText, SchemeAndDescriptionEqualWindowsConversion) {
  const VariantTexts& v = kVariantTexts[GetParam()];
  bool lossy = true;
  EXPECT_EQ(Hex(v.scheme), Hex(WindowsCodePage936(v.schemeWide, &lossy)));
  EXPECT_FALSE(lossy);
  EXPECT_EQ(Hex(v.description), Hex(WindowsCodePage936(v.descriptionWide, &lossy)));
  EXPECT_FALSE(lossy);
  EXPECT_TRUE(WideFromCodePage936(v.description) == v.descriptionWide);
}

TEST_P(VariantText, DescriptionBreaksLinesWithCrLf) {
  const std::string d = kVariantTexts[GetParam()].description;
  ASSERT_FALSE(d.empty());
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i] == '\n') {
      EXPECT_TRUE(i > 0 && d[i - 1] == '\r') << "bare LF at byte " << i;
    }
    if (d[i] == '\r') {
      EXPECT_TRUE(i + 1 < d.size() && d[i + 1] == '\n') << "bare CR at byte " << i;
    }
  }
  EXPECT_NE(d.back(), '\n') << "the file's final line break is not part of the text";
}

// Lengths in code page 936 of the shipped schemes' texts, as the texts
// themselves measure.
TEST_P(VariantText, ShippedTextsHaveTheirLengths) {
  const struct {
    const char* folder;
    const char* scheme;
    size_t descriptionBytes;
  } shipped[] = {
      {"brisko", "Brisko", 500},
      {"ostalu", "小Ostalu-", 547},
      {"miravel", "Miravel", 617},
      {"tavisk", "Tavisk", 516},
  };
  const VariantTexts& v = kVariantTexts[GetParam()];
  for (const auto& s : shipped) {
    if (strcmp(s.folder, v.folder) != 0) continue;
    EXPECT_EQ(Hex(v.scheme), Hex(s.scheme));
    EXPECT_EQ(strlen(v.description), s.descriptionBytes);
    return;
  }
  GTEST_SKIP() << v.folder << " is not one of the shipped schemes";
}

TEST(VariantTexts, BriskoDescriptionBeginsWithOneSpace) {
  for (const VariantTexts& v : kVariantTexts) {
    if (strcmp(v.folder, "brisko") != 0) continue;
    EXPECT_EQ(v.description[0], ' ');
    EXPECT_NE(v.description[1], ' ');
    return;
  }
  FAIL() << "no brisko scheme";
}

std::string FolderName(const ::testing::TestParamInfo<size_t>& info) { return kVariantTexts[info.param].folder; }

INSTANTIATE_TEST_SUITE_P(Schemes, VariantText, ::testing::Range<size_t>(0, std::size(kVariantTexts)), FolderName);

}  // namespace
