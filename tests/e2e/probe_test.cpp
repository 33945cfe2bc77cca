// The probe itself: it must tell the standard message-box icons apart, or the
// scenarios' icon checks would pass whatever icon a box shows; and a folder
// it cannot list must not read as an empty one, or a test's "before" would
// be nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "scenario.h"

namespace e2e {
namespace {

TEST(ProbeTest, NamesTheStandardIconOfEachBox) {
  struct Case {
    const char* flags;
    const char* icon;
  } cases[] = {
      {"0x00", "none"},    {"0x10", "error"},       {"0x20", "question"},
      {"0x30", "warning"}, {"0x40", "information"}, {"0x10040", "information"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    WineProcess box(GetPaths().helpers + "/probe.exe", {"box", c.flags});
    std::optional<Record> shown = WaitForMessageBox(StartTimeoutMs());
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->at("title"), "probe");
    EXPECT_EQ(shown->at("icon"), c.icon);
    PressOk(*shown);
    EXPECT_EQ(box.WaitExit(ExitTimeoutMs()), 0);
  }
}

TEST(ProbeTest, ListsATreeOrSaysItCannot) {
  const std::string root = GetPaths().scratch + "/probe-tree";
  RemoveTree(root);
  MakeDirs(root + "/open/sub");
  WriteFile(root + "/open/a.txt", "a");
  WriteFile(root + "/open/sub/b.txt", "bb");
  MakeDirs(root + "/shut/inner");
  WriteFile(root + "/shut/c.txt", "c");
  // Without read access (the tests run without root's override) the inner
  // folder cannot be listed.
  ASSERT_EQ(chmod((root + "/shut/inner").c_str(), 0), 0);
  struct Case {
    const char* folder;
    int result;
    std::vector<std::string> paths;
  } cases[] = {
      {"open", 0, {"a.txt", "sub", "sub\\b.txt"}},
      {"missing", 0, {}},
      {"shut", 1, {"c.txt", "inner"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    int result = -1;
    std::vector<Record> entries =
        Records(ProbeText({"tree", WindowsPath(root + "/" + c.folder)}, &result));
    EXPECT_EQ(result, c.result);
    std::vector<std::string> paths;
    for (const Record& entry : entries) paths.push_back(entry.at("path"));
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> expected = c.paths;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
  }
  chmod((root + "/shut/inner").c_str(), 0755);
  RemoveTree(root);
}

}  // namespace
}  // namespace e2e
