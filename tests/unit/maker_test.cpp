// scheme-maker.exe as a scheme author runs it: on the build's own scheme
// folders it writes the build's installers; on bad folders it names each
// problem and writes nothing. Its parts alone: the texts of a scheme folder,
// and the version block against windres's.
#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/variant_resources.h"
#include "maker/hotkey_list.h"
#include "maker/scheme_texts.h"
#include "maker/stamp.h"
#include "maker/version_info.h"
#include "maker_support.h"
#include "maker_test_paths.h"
#include "support/files.h"
#include "support/hex.h"
#include "support/scratch.h"
#include "test_paths.h"
#include "variant_texts.h"

namespace {

std::string VariantFolder(const TestVariant& v) { return std::string(FB2K_SOURCE_DIR) + "\\variants\\" + v.folder; }

std::string BuiltInstaller(const TestVariant& v, bool is64) {
  return std::string(is64 ? FB2K_DIST_DIR : FB2K_DIST32_DIR) + "\\" + v.folder + "-installer.exe";
}

std::wstring WideOf(const char* ascii) {
  std::wstring w;
  for (const char* p = ascii; *p; ++p) w += static_cast<wchar_t>(*p);
  return w;
}

// The data of the only resource in a windres .res file of this type.
std::string ResData(const std::string& path, uint16_t type) {
  std::string res = ReadWholeFile(path);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(res[at + i]);
    return v;
  };
  for (size_t at = 0; at + 8 <= res.size();) {
    uint32_t dataSize = u32(at), headerSize = u32(at + 4);
    bool typeIsId = static_cast<uint8_t>(res[at + 8]) == 0xFF && static_cast<uint8_t>(res[at + 9]) == 0xFF;
    uint16_t id = static_cast<uint16_t>(static_cast<uint8_t>(res[at + 10]) | static_cast<uint8_t>(res[at + 11]) << 8);
    if (dataSize && typeIsId && id == type) return res.substr(at + headerSize, dataSize);
    at = (at + headerSize + dataSize + 3) & ~static_cast<size_t>(3);
  }
  return std::string();
}

class EachVariant : public ::testing::TestWithParam<size_t> {
 protected:
  const TestVariant& Variant() const { return kTestVariants[GetParam()]; }
};

// The maker's twin, run on the scheme's folder, writes the build's installer:
// every resource the same (scheme, description, payload, digest, icon,
// manifest, version), and indeed every byte.
TEST_P(EachVariant, MakerWritesTheBuildsInstaller) {
  ScratchFolder out;
  std::string written = out / (std::string(Variant().folder) + "-installer.exe");
  MakerRun run = RunMaker({VariantFolder(Variant()), written});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_NE(run.out.find(written), std::string::npos) << run.out;

  std::vector<Resource> made = AllResources(written);
  std::vector<Resource> built = AllResources(BuiltInstaller(Variant(), true));
  ASSERT_FALSE(built.empty());
  EXPECT_TRUE(made == built) << "the resources differ";
  EXPECT_TRUE(ReadWholeFile(written) == ReadWholeFile(BuiltInstaller(Variant(), true)));

  // And they are what the scheme folder says.
  std::string data;
  ASSERT_TRUE(FindResourceData(made, "#10", kSchemeNameResource, &data));
  EXPECT_EQ(Hex(data), Hex(Variant().schemeName));
  ASSERT_TRUE(FindResourceData(made, "#10", kDescriptionResource, &data));
  for (const VariantTexts& texts : kVariantTexts) {
    if (strcmp(texts.folder, Variant().folder) == 0) {
      EXPECT_EQ(Hex(data), Hex(texts.description)) << "not the text as the compiler turns the file into";
    }
  }
  ASSERT_TRUE(FindResourceData(made, "#10", kPayloadResource, &data));
  std::string archive = ReadWholeFile(Variant().payloadPath);
  EXPECT_TRUE(data == archive) << "the payload is not zippack's archive of the folder";
  ASSERT_TRUE(FindResourceData(made, "#10", kPayloadDigestResource, &data));
  EXPECT_EQ(Hex(data), Hex(Sha256Of(archive)));
  // Every shipped scheme declares its global hotkeys, as its list says.
  std::vector<Hotkey> hotkeys;
  std::vector<std::string> problems;
  ASSERT_TRUE(ReadHotkeyList(ReadWholeFile(VariantFolder(Variant()) + "\\hotkeys.txt"), "hotkeys.txt", &hotkeys,
                             &problems));
  ASSERT_TRUE(FindResourceData(made, "#10", kHotkeysResource, &data));
  EXPECT_EQ(Hex(data), Hex(HotkeyListResource(hotkeys)));
  EXPECT_TRUE(FindResourceData(made, "#14", "DEFAULT_ICON", &data));
  EXPECT_TRUE(FindResourceData(made, "#24", "#1", &data));
  ASSERT_TRUE(FindResourceData(made, "#16", "#1", &data));
  std::string windres = ResData(std::string(FB2K_VERSION_RES_DIR) + "\\" + Variant().folder + ".res", 16);
  EXPECT_EQ(Hex(data), Hex(windres));
  for (const Resource& r : made) EXPECT_EQ(r.language, kResourceLanguage) << r.type << " " << r.name;
}

// The shipped 32-bit maker carries the 32-bit generic installer from which
// the build wrote its 32-bit installers: given that installer, the twin
// writes them byte for byte.
TEST_P(EachVariant, ShippedMakerCarriesTheGenericOfThe32BitInstallers) {
  std::vector<Resource> shipped = AllResources(ShippedMaker());
  std::string generic;
  ASSERT_TRUE(FindResourceData(shipped, "#10", "GENERIC_INSTALLER", &generic));
  ASSERT_GT(generic.size(), 0x40u);
  uint32_t peOffset = 0;
  memcpy(&peOffset, &generic[0x3C], 4);
  ASSERT_LT(peOffset + 6u, generic.size());
  uint16_t machine = 0;
  memcpy(&machine, &generic[peOffset + 4], 2);
  EXPECT_EQ(machine, IMAGE_FILE_MACHINE_I386);

  ScratchFolder out;
  ASSERT_TRUE(MakeFile(out / "generic.exe", generic));
  std::string written = out / (std::string(Variant().folder) + "-installer.exe");
  MakerRun run = RunMaker({"--generic", out / "generic.exe", VariantFolder(Variant()), written});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_TRUE(ReadWholeFile(written) == ReadWholeFile(BuiltInstaller(Variant(), false)));
}

// The version block is the one windres makes of the script, and the one in
// the build's installers of both word sizes.
TEST_P(EachVariant, VersionBlockIsWindresBlock) {
  std::string windres = ResData(std::string(FB2K_VERSION_RES_DIR) + "\\" + Variant().folder + ".res", 16);
  ASSERT_FALSE(windres.empty());
  std::string block = InstallerVersionInfo(Variant().schemeWide, WideOf(Variant().folder) + L"-installer.exe");
  EXPECT_EQ(Hex(block), Hex(windres));
  for (bool is64 : {false, true}) {
    std::string built;
    ASSERT_TRUE(FindResourceData(AllResources(BuiltInstaller(Variant(), is64)), "#16", "#1", &built));
    EXPECT_EQ(Hex(built), Hex(windres)) << (is64 ? "x64" : "x86");
  }
}

std::string VariantName(const ::testing::TestParamInfo<size_t>& info) { return kTestVariants[info.param].folder; }

INSTANTIATE_TEST_SUITE_P(Schemes, EachVariant, ::testing::Range<size_t>(0, std::size(kTestVariants)), VariantName);

// What the two texts of a folder become, or why they are refused.
TEST(SchemeTexts, NameAndDescriptionFromTheirFiles) {
  const struct {
    const char* file;  // UTF-8 bytes (u8: the others compile to code page 936)
    const char* name;  // code page 936 bytes, or the problem
    const char* description;
  } cases[] = {
      {"Brisko\n", "Brisko", "Brisko"},
      {"\xEF\xBB\xBF" "Brisko\r\n", "Brisko", "Brisko"},  // a byte-order mark
      {u8" 小Ostalu- \r\n", "\xD0\xA1Ostalu-", " 小Ostalu- "},
      {"a\nb\n", "holds more than one line; the name is one line", "a\r\nb"},
      {"a\r\nb\r\n\r\n", "holds more than one line; the name is one line", "a\r\nb\r\n"},
      {"a\rb", "holds more than one line; the name is one line", "a\rb"},
      {"", "is empty", "is empty"},
      {"\xEF\xBB\xBF", "is empty", "is empty"},
      {" \r\n\t\n", "is empty", "is empty"},
      {"\xC4\xE3", "is not UTF-8 text", "is not UTF-8 text"},  // code page 936 bytes
      {"smile \xF0\x9F\x98\x80", "has a character that code page 936 lacks: U+1F600",
       "has a character that code page 936 lacks: U+1F600"},
      {"Stra\xC3\x9F" "e", "has a character that code page 936 lacks: U+00DF",
       "has a character that code page 936 lacks: U+00DF"},
      {u8"€ü", "\x80\xA8\xB9", "\x80\xA8\xB9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.file));
    SchemeText name, description;
    std::string problem = SchemeNameFromFile(c.file, &name);
    EXPECT_EQ(problem.empty() ? Hex(name.cp936) : problem, problem.empty() ? Hex(c.name) : c.name);
    problem = DescriptionFromFile(c.file, &description);
    EXPECT_EQ(problem.empty() ? Hex(description.cp936) : problem,
              problem.empty() ? Hex(c.description) : c.description);
  }
}

TEST(SchemeTexts, WideNameIsTheSameText) {
  SchemeText name;
  ASSERT_EQ(SchemeNameFromFile(u8"小Ostalu-", &name), "");
  EXPECT_TRUE(name.wide == L"小Ostalu-");
}

TEST(MakerDigest, IsSha256) {
  EXPECT_EQ(Hex(Sha256("abc")),
            "BA 78 16 BF 8F 01 CF EA 41 41 40 DE 5D AE 22 23 B0 03 61 A3 96 17 7A 9C B4 10 FF 61 F2 00 15 AD");
  EXPECT_EQ(Sha256("").size(), 32u);
}

// A bad scheme folder: the maker names every problem with its file, ends
// with exit code 1 and leaves nothing in the output folder.
struct BadFolder {
  const char* name;
  void (*spoil)(const std::string& folder);
  std::vector<const char*> messages;  // each with the folder's path before it
};

void Remove(const std::string& path) { RemoveTree(path); }
void Write(const std::string& path, const std::string& bytes) { ASSERT_TRUE(MakeFile(path, bytes)); }

const BadFolder kBadFolders[] = {
    {"NoSchemeTxt", [](const std::string& f) { Remove(f + "\\scheme.txt"); }, {"\\scheme.txt: missing"}},
    {"EmptySchemeTxt", [](const std::string& f) { Write(f + "\\scheme.txt", "\xEF\xBB\xBF \r\n"); },
     {"\\scheme.txt: is empty"}},
    {"NoDescriptionTxt", [](const std::string& f) { Remove(f + "\\description.txt"); },
     {"\\description.txt: missing"}},
    {"EmptyDescriptionTxt", [](const std::string& f) { Write(f + "\\description.txt", ""); },
     {"\\description.txt: is empty"}},
    {"NameOutsideCodePage936", [](const std::string& f) { Write(f + "\\scheme.txt", "\xE0\xB8\x81"); },
     {"\\scheme.txt: has a character that code page 936 lacks: U+0E01"}},
    {"DescriptionOutsideCodePage936",
     [](const std::string& f) { Write(f + "\\description.txt", "ok\n\xF0\x9F\x98\x80\n"); },
     {"\\description.txt: has a character that code page 936 lacks: U+1F600"}},
    {"SchemeTxtNotUtf8", [](const std::string& f) { Write(f + "\\scheme.txt", "\xC4\xE3\xBA\xC3"); },
     {"\\scheme.txt: is not UTF-8 text"}},
    {"NoConfigurationFolder", [](const std::string& f) { Remove(f + "\\configuration"); },
     {"\\configuration: missing"}},
    {"EmptyConfigurationFolder",
     [](const std::string& f) {
       Remove(f + "\\configuration");
       Remove(f + "\\payload.list");
       ASSERT_TRUE(MakeFolder(f + "\\configuration"));
     },
     {"\\configuration: the folder holds no files"}},
    {"SubfolderInConfiguration", [](const std::string& f) { ASSERT_TRUE(MakeFolder(f + "\\configuration\\deeper")); },
     {"\\configuration\\deeper: a folder; the archive holds files directly in configuration\\ only"}},
    {"FileNameOutsideCodePage936",
     [](const std::string& f) {
       std::wstring wide(f.begin(), f.end());  // the scratch path is ASCII
       HANDLE h = CreateFileW((wide + L"\\configuration\\\u0E01.cfg").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, 0, nullptr);
       ASSERT_NE(h, INVALID_HANDLE_VALUE);
       CloseHandle(h);
       Remove(f + "\\payload.list");
     },
     {"the name has a character that code page 936 lacks"}},
    {"ListLacksAFile", [](const std::string& f) { Write(f + "\\configuration\\new.cfg", "new"); },
     {"\\configuration\\new.cfg: the file is not in ", "\\payload.list"}},
    {"ListNamesAMissingFile", [](const std::string& f) { Remove(f + "\\configuration\\b.cfg"); },
     {"\\payload.list:3: configuration\\b.cfg does not exist"}},
    {"ListWithoutTime",
     [](const std::string& f) { Write(f + "\\payload.list", "deflate Core.cfg\nstored b.cfg\n"); },
     {"\\payload.list:1: the time line must come before the files", "\\payload.list: no time line"}},
    {"ListWithABadWord",
     [](const std::string& f) { Write(f + "\\payload.list", "time 2014-05-17 20:31:44\nzip Core.cfg\nstored b.cfg\n"); },
     {"\\payload.list:2: expected \"time\", \"deflate\" or \"stored\", not \"zip\"",
      "\\configuration\\Core.cfg: the file is not in "}},
    {"HotkeyListWithABadLine",
     [](const std::string& f) { Write(f + "\\hotkeys.txt", "Ctrl+Alt+J a\r\nCtrl+Alt+Foo b\r\n"); },
     {"\\hotkeys.txt:2: unknown key \"Foo\""}},
    {"HotkeyListWithADuplicate",
     [](const std::string& f) { Write(f + "\\hotkeys.txt", "# list\nCtrl+Alt+J a\nAlt+Ctrl+J b\n"); },
     {"\\hotkeys.txt:3: Ctrl+Alt+J is already on line 2"}},
    {"HotkeyListIsAFolder", [](const std::string& f) { ASSERT_TRUE(MakeFolder(f + "\\hotkeys.txt")); },
     {"\\hotkeys.txt: a folder, not a file"}},
    {"EveryProblemAtOnce",
     [](const std::string& f) {
       Remove(f + "\\scheme.txt");
       Write(f + "\\description.txt", "");
       Remove(f + "\\configuration\\b.cfg");
     },
     {"\\scheme.txt: missing", "\\description.txt: is empty", "\\payload.list:3: configuration\\b.cfg does not exist"}},
};

class MakerRefuses : public ::testing::TestWithParam<BadFolder> {};

TEST_P(MakerRefuses, NamesTheProblemAndWritesNothing) {
  ScratchFolder root;
  std::string folder = root / "scheme";
  MakeGoodScheme(folder);
  GetParam().spoil(folder);
  ASSERT_TRUE(MakeFolder(root / "out"));
  MakerRun run = RunMaker({folder, root / "out\\scheme-installer.exe"});
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_EQ(run.err.rfind("No installer was written; the scheme folder has problems:\r\n", 0), 0u) << run.err;
  for (const char* message : GetParam().messages) {
    std::string expected = message[0] == '\\' ? folder + message : message;
    EXPECT_NE(run.err.find(expected), std::string::npos) << "expected: " << expected << "\ngot:\n" << run.err;
  }
  EXPECT_TRUE(ListFolder(root / "out").empty()) << "something was written";
  EXPECT_FALSE(Exists(root / "scheme-installer.exe"));
}

INSTANTIATE_TEST_SUITE_P(Folders, MakerRefuses, ::testing::ValuesIn(kBadFolders),
                         [](const ::testing::TestParamInfo<BadFolder>& info) { return info.param.name; });

// An output that cannot be written: the message names it, and neither the
// installer nor the temporary file stays. (A read-only installer in the way
// would be another case on Windows; Wine's MoveFileExA replaces it.)
TEST(MakerOutput, APlaceThatCannotBeWrittenIsNamedAndLeftClean) {
  ScratchFolder root;
  MakeGoodScheme(root / "scheme");
  ASSERT_TRUE(MakeFolder(root / "out"));
  ASSERT_TRUE(MakeFolder(root / "out\\taken-by-a-folder.exe"));
  ASSERT_TRUE(MakeFile(root / "out\\kept.exe", "keep"));
  const struct {
    std::string output;
    std::vector<std::string> after;  // the output folder's names afterwards
  } cases[] = {
      {root / "nowhere\\scheme-installer.exe", {"kept.exe", "taken-by-a-folder.exe"}},
      {root / "out\\taken-by-a-folder.exe", {"kept.exe", "taken-by-a-folder.exe"}},
      {root / "out\\no|such|name.exe", {"kept.exe", "taken-by-a-folder.exe"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    MakerRun run = RunMaker({root / "scheme", c.output});
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.err.rfind("No installer was written:\r\n" + c.output + ": cannot write there: ", 0), 0u)
        << run.err;
    EXPECT_EQ(ListFolder(root / "out"), c.after);
    EXPECT_EQ(ReadWholeFile(root / "out\\kept.exe"), "keep");
  }
}

// Output redirected to a file is UTF-8, whatever the ANSI code page: the
// scheme's name and the folders read as written (the build's log is UTF-8).
TEST(MakerOutput, RedirectedOutputIsUtf8) {
  ScratchFolder root;
  const std::string folder = root / "我的方案";
  MakeGoodScheme(folder);
  ASSERT_TRUE(MakeFile(folder + "\\scheme.txt", u8"小Ostalu-\r\n"));
  MakerRun run = RunMaker({folder});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  // The scratch folder's path is ASCII: only the names below it differ.
  EXPECT_EQ(run.out, u8"The installer of 小Ostalu- was written:\r\n" + root.Path() + u8"\\我的方案-installer.exe\r\n");
  EXPECT_TRUE(run.err.empty()) << run.err;

  ASSERT_TRUE(DeleteFileA((folder + "\\scheme.txt").c_str()));
  run = RunMaker({folder, root / "out.exe"});
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(run.err, u8"No installer was written; the scheme folder has problems:\r\n" + root.Path() +
                         u8"\\我的方案\\scheme.txt: missing\r\n");
}

// Without an output the installer goes beside the folder, named after it;
// an installer already there is replaced.
TEST(MakerOutput, DefaultIsBesideTheFolder) {
  ScratchFolder root;
  MakeGoodScheme(root / "mine");
  ASSERT_TRUE(MakeFile(root / "mine-installer.exe", "an older one"));
  for (const std::string& folder : {root / "mine", root / "mine/"}) {
    MakerRun run = RunMaker({folder});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "The installer of Good was written:\r\n" + root / "mine-installer.exe\r\n");
    std::string version;
    ASSERT_TRUE(FindResourceData(AllResources(root / "mine-installer.exe"), "#16", "#1", &version));
    EXPECT_EQ(Hex(version), Hex(InstallerVersionInfo(L"Good", L"mine-installer.exe")));
  }
  EXPECT_EQ(ListFolder(root.Path()), (std::vector<std::string>{"mine", "mine-installer.exe"}));
}

// Arguments the maker does not take: a usage text and exit code 2.
TEST(MakerOutput, WrongArgumentsGetTheUsage) {
  const std::vector<std::vector<std::string>> cases = {{}, {"a", "b", "c"}, {"--unknown", "a"}};
  for (const auto& args : cases) {
    MakerRun run = RunMaker(args);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_NE(run.err.find("scheme-maker <folder> [<output.exe>]"), std::string::npos) << run.err;
  }
}

// A folder made on Windows with Chinese names: the folder, the scheme and
// the files. The installer is named after the folder, and the archive holds
// the names in code page 936 with their Unicode-path blocks.
TEST(MakerChineseNames, FolderNameSchemeAndFiles) {
  ScratchFolder root;
  const std::string folder = root / "我的方案";
  ASSERT_TRUE(EnsureFolder(folder + "\\configuration"));
  ASSERT_TRUE(MakeFile(folder + "\\scheme.txt", u8"我的方案\r\n"));
  ASSERT_TRUE(MakeFile(folder + "\\description.txt", u8"热键说明：\r\n全局热键。\r\n"));
  ASSERT_TRUE(MakeFile(folder + "\\configuration\\热键说明.txt", "hotkeys"));
  ASSERT_TRUE(MakeFile(folder + "\\configuration\\Core.cfg", "core"));
  MakerRun run = RunMaker({folder});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  std::string installer = root / "我的方案-installer.exe";
  ASSERT_TRUE(Exists(installer));

  std::vector<Resource> made = AllResources(installer);
  std::string data;
  ASSERT_TRUE(FindResourceData(made, "#10", kSchemeNameResource, &data));
  EXPECT_EQ(Hex(data), Hex("我的方案"));
  ASSERT_TRUE(FindResourceData(made, "#10", kDescriptionResource, &data));
  EXPECT_EQ(Hex(data), Hex("热键说明：\r\n全局热键。"));
  ASSERT_TRUE(FindResourceData(made, "#10", kPayloadResource, &data));
  EXPECT_NE(data.find("configuration/热键说明.txt"), std::string::npos) << "the code page 936 name";
  EXPECT_NE(data.find(u8"configuration/热键说明.txt"), std::string::npos) << "the Unicode-path block";
  ASSERT_TRUE(FindResourceData(made, "#16", "#1", &data));
  EXPECT_EQ(Hex(data), Hex(InstallerVersionInfo(L"我的方案", L"我的方案-installer.exe")));
}

}  // namespace
