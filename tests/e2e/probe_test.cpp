// The probe itself: it must tell the standard message-box icons apart, or the
// scenarios' icon checks would pass whatever icon a box shows; and a folder
// it cannot list must not read as an empty one, or a test's "before" would
// be nothing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "scenario.h"

namespace e2e {
namespace {

constexpr int kOkAnswer = 1;  // what `probe box` ends with when OK closed it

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
    EXPECT_EQ(box.WaitExit(ExitTimeoutMs()), kOkAnswer);
  }
}

// The button that Enter presses, as the probe names it, is the one that the
// box answers with when a user presses Enter: the scripts that run an
// installer to its end answer each box so.
TEST(ProbeTest, NamesTheButtonThatEnterPresses) {
  struct Case {
    const char* flags;  // MB_SETFOREGROUND with buttons and a default
    const char* enter;
  } cases[] = {
      {"0x10000", "1"},  // OK
      {"0x10001", "1"},  // OK, Cancel
      {"0x10101", "2"},  // OK, Cancel; Cancel the default
      {"0x10024", "6"},  // Yes, No
      {"0x10124", "7"},  // Yes, No; No the default
      {"0x10203", "2"},  // Yes, No, Cancel; Cancel the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    WineProcess box(GetPaths().helpers + "/probe.exe", {"box", c.flags});
    std::optional<Record> shown = WaitForMessageBox(StartTimeoutMs());
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->at("enter"), c.enter);
    PressKeys("Return");
    EXPECT_EQ(box.WaitExit(ExitTimeoutMs()), std::atoi(c.enter));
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

// A file to which each start of a stand-in (a shell command) adds a line.
// The stand-ins' restarts stay out of the run's list of real ones.
class StandInStarts {
 public:
  explicit StandInStarts(const std::string& name) : path_(GetPaths().scratch + "/" + name) {
    MakeDirs(GetPaths().scratch);
    const char* build = std::getenv("FB2K_BUILD");
    if (build) savedBuild_ = build;
    unsetenv("FB2K_BUILD");
  }
  ~StandInStarts() {
    if (savedBuild_) setenv("FB2K_BUILD", savedBuild_->c_str(), 1);
    std::remove(path_.c_str());
  }
  const std::string& Path() const { return path_; }
  void Forget() { std::remove(path_.c_str()); }
  long Count() const {
    std::string started = PathExists(path_) ? ReadFile(path_) : "";
    return std::count(started.begin(), started.end(), '\n');
  }

 private:
  std::string path_;
  std::optional<std::string> savedBuild_;
};

// How the harness takes a probe's answer, with stand-ins for the probe: a
// start that wrote nothing is made again, up to three times; any other
// answer without the closing line fails the test.
TEST(ProbeTest, AnAnswerCountsOnlyWithItsClosingLine) {
  StandInStarts starts("probe-starts");
  struct Case {
    const char* name;
    const char* script;  // run by sh; each start adds a line to $0
    const char* output;
    int result;
    int startCount;
    bool fails;
  } cases[] = {
      {"whole", "echo >>$0; printf 'a=1\\r\\nprobe-end\\tresult=3\\r\\n'", "a=1\r\n", 3, 1, false},
      {"whole without records", "echo >>$0; printf 'probe-end\\tresult=0\\n'", "", 0, 1, false},
      {"never started", "echo >>$0; exit 5", "", -1, 3, true},
      {"silent, status 0", "echo >>$0", "", -1, 3, true},
      {"cut short", "echo >>$0; printf 'a=1\\n'; kill -9 $$", "a=1\n", -1, 1, true},
      {"only stderr", "echo >>$0; echo gone >&2; exit 1", "", -1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    starts.Forget();
    int result = 99;
    std::string out;
    auto ask = [&] {
      out = CheckedProbeOutput({"/bin/sh", "-c", c.script, starts.Path()}, c.name, &result);
    };
    if (c.fails) {
      EXPECT_NONFATAL_FAILURE(ask(), "did not run to its end");
    } else {
      ask();
    }
    EXPECT_EQ(out, c.output);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(starts.Count(), c.startCount);
  }
}

// How the harness takes the answers of a served probe, with stand-ins for it:
// an answer counts once its closing line is whole, and a server that ends
// before that gives none (the query then goes to a probe of its own).
TEST(ProbeTest, AServedAnswerCountsOnlyWhole) {
  struct Case {
    const char* name;
    const char* script;  // run by sh, with the queries on its input
    std::optional<std::string> first, second;
  } cases[] = {
      {"answers each", "while read -r q; do printf 'q=%s\\r\\nprobe-end\\tresult=3\\r\\n' \"$q\"; done",
       std::string("q=a\\tb c\r\nprobe-end\tresult=3\r\n"), std::string("q=x\r\nprobe-end\tresult=3\r\n")},
      {"closing line only", "while read -r q; do printf 'probe-end\\tresult=0\\n'; done",
       std::string("probe-end\tresult=0\n"), std::string("probe-end\tresult=0\n")},
      {"ends before it answers", "read -r q; exit 0", std::nullopt, std::nullopt},
      {"cut short", "read -r q; printf 'q=1\\n'; exit 0", std::nullopt, std::nullopt},
      {"closing line cut short", "read -r q; printf 'q=1\\nprobe-end\\tres'; exit 0", std::nullopt,
       std::nullopt},
      {"answers once", "read -r q; printf 'probe-end\\tresult=1\\n'; exit 0",
       std::string("probe-end\tresult=1\n"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServedProbe served({"/bin/sh", "-c", c.script});
    EXPECT_EQ(served.Ask({"a\tb c"}), c.first);
    EXPECT_EQ(served.Ask({"x"}), c.second);
  }
}

// The served probe answers a query as a probe of its own does, and queries
// asked after its end are answered all the same.
TEST(ProbeTest, AServedQueryIsAnsweredAsByAProbeOfItsOwnAndOutlivesItsServer) {
  StandInStarts keepNotesOut("served-probe");
  const std::string root = GetPaths().scratch + "/served-tree";
  RemoveTree(root);
  MakeDirs(root + "/sub");
  WriteFile(root + "/sub/a.txt", "abc");
  const std::vector<std::string> query = {"tree", WindowsPath(root)};
  int alone = -1;
  const std::string ownAnswer = CheckedProbeOutput(
      WineCommand(GetPaths().helpers + "/probe.exe", query), "probe tree", &alone);
  ASSERT_EQ(alone, 0);
  ASSERT_FALSE(ownAnswer.empty());
  int result = -1;
  EXPECT_EQ(ProbeText(query, &result), ownAnswer);
  EXPECT_EQ(result, 0);
  const pid_t first = ServedProbePid();
  ASSERT_GT(first, 0);
  // A command that changes something gets a probe of its own.
  EXPECT_EQ(ProbeText({"show", "0x0", "0"}, &result), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ServedProbePid(), first);
  // The query that finds the server gone is answered by a probe of its own,
  // the next one by a new server.
  kill(first, SIGKILL);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    result = -1;
    EXPECT_EQ(ProbeText(query, &result), ownAnswer);
    EXPECT_EQ(result, 0);
  }
  EXPECT_GT(ServedProbePid(), 0);
  EXPECT_NE(ServedProbePid(), first);
  RemoveTree(root);
}

// How the harness takes a program that ended before it showed anything:
// only a silent end with status 1, Wine's failed start, is started again, up
// to three starts in all.
TEST(WineProcessTest, OnlyASilentEndWithStatusOneIsStartedAgain) {
  StandInStarts starts("program-starts");
  struct Case {
    const char* name;
    const char* script;  // run by sh; each start adds a line to $0
    int startCount;
    int status;  // of the last start
  } cases[] = {
      {"first start failed", "echo >>$0; [ $(wc -l <$0) -lt 2 ] && exit 1; exit 0", 2, 0},
      {"never started", "echo >>$0; exit 1", 3, 1},
      {"status 1 with stderr", "echo >>$0; echo gone >&2; exit 1", 1, 1},
      {"silent, status 0", "echo >>$0", 1, 0},
      {"silent, status 2", "echo >>$0; exit 2", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    starts.Forget();
    WineProcess program({"/bin/sh", "-c", c.script, starts.Path()});
    std::optional<int> status = program.WaitExit(10000);
    while (program.StartAgainIfWineDidNotRunIt(c.name)) status = program.WaitExit(10000);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(starts.Count(), c.startCount);
  }
}

}  // namespace
}  // namespace e2e
