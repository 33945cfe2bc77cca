// What becomes of the replaced configuration: kept whole under a dated name
// that Windows accepts, a few per profile, the oldest removed first; and of
// the aside folders that an interrupted earlier run left: put back when
// nothing stands in their place, otherwise left alone and named.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer/install/configuration_backup.h"
#include "installer/undo/kept_configuration.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tree.h"

namespace {

// Seconds, milliseconds and the day of the week stay zero, because the dated names go no finer
// than the minute. The tests pass a fixed time instead of reading the clock, so every expected
// name can be written out in full.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
  SYSTEMTIME time = {};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  return time;
}

// The name is the folder, ".before-", the cleaned scheme, a dash and the stamp, zero-padded: 9:05
// on 13 December 2026 gives 20261213-0905. An empty scheme takes its dash with it, while a scheme
// that ends in a dash shows two. Each character that Windows refuses in a name, control characters
// included, becomes one underscore. In the last row 39 digits and a two-byte character make 41
// bytes, so the whole character goes and 39 bytes stay.
TEST(KeptConfigurationName, IsDatedAndFitForWindows) {
  const SYSTEMTIME time = At(2026, 12, 13, 9, 5);
  const struct {
    const char* scheme;
    // 1 adds nothing to the name; from 2 on the number follows the stamp, as in -0905-2.
    int n;
    const char* name;  // after "C:\p\configuration.before-"
  } kCases[] = {
      {"Brisko", 1, "Brisko-20261213-0905"},
      {"Brisko", 2, "Brisko-20261213-0905-2"},
      {"Brisko", 12, "Brisko-20261213-0905-12"},
      {"", 1, "20261213-0905"},
      // 小Ostalu- in code page 936
      {"\xD0\xA1Ostalu-", 1, "\xD0\xA1Ostalu--20261213-0905"},
      {"a:b/c\\d|e?f*g\"h<i>j", 1, "a_b_c_d_e_f_g_h_i_j-20261213-0905"},
      {"tab\there\x01", 1, "tab_here_-20261213-0905"},
      // Double-byte characters whose second byte is '\' and '|' stay whole.
      {"\x81\x5C\x81\x7C", 1, "\x81\x5C\x81\x7C-20261213-0905"},
      // Cut at 40 bytes, never inside a double-byte character.
      {"0123456789012345678901234567890123456789XYZ", 1,
       "0123456789012345678901234567890123456789-20261213-0905"},
      {"012345678901234567890123456789012345678\xD0\xA1", 1,
       "012345678901234567890123456789012345678-20261213-0905"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.scheme);
    Text name = KeptConfigurationName("C:\\p\\configuration", c.scheme, time, c.n);
    EXPECT_EQ(std::string(name.Str()), std::string("C:\\p\\configuration.before-") + c.name);
  }
}

// The configuration and an aside copy of it, as SetAside leaves them.
std::vector<std::string> kOldTree = {"configuration.installer-old\\",
                                     "configuration.installer-old\\Core.cfg",
                                     "configuration.installer-old\\.dot",
                                     "configuration.installer-old\\sub\\",
                                     "configuration.installer-old\\sub\\deep.txt!"};

// `tree` with `from` replaced by `to` at the start of every entry.
std::vector<std::string> Renamed(const std::vector<std::string>& tree, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> out;
  for (const std::string& entry : tree) {
    // The '!' that ends an entry given to BuildTree is no part of the path: the file is later read
    // as sub\deep.txt. It has to go before the list can match ListTree's. back() needs a non-empty
    // entry.
    std::string e = entry.back() == '!' ? entry.substr(0, entry.size() - 1) : entry;
    // rfind with position 0 matches at the start only, so `from` further inside a path is left
    // alone. For example, configuration.installer-old\Core.cfg becomes
    // configuration.before-Brisko-20260102-0304\Core.cfg, and an entry that starts otherwise
    // passes unchanged.
    out.push_back(e.rfind(from, 0) == 0 ? to + e.substr(from.size()) : e);
  }
  // The vectors are compared position by position, and kOldTree is not in sorted order: it has
  // Core.cfg before .dot.
  std::sort(out.begin(), out.end());
  return out;
}

// Works on an aside folder built by hand, without ConfigurationBackup, and keeps twice with the
// same time, so that the second call finds its first choice of name taken.
TEST(KeepReplacedConfiguration, KeepsItWholeUnderAFreeDatedName) {
  ScratchFolder scratch;
  const std::string folder = scratch / "configuration";
  const SYSTEMTIME time = At(2026, 1, 2, 3, 4);
  ASSERT_TRUE(BuildTree(scratch.Path(), kOldTree));
  Text first = KeepReplacedConfiguration((folder + ".installer-old").c_str(), folder.c_str(),
                                         "Brisko", time);
  const std::string firstName = "configuration.before-Brisko-20260102-0304";
  EXPECT_EQ(std::string(first.Str()), scratch / firstName);
  // The whole scratch folder is compared, so this also fails if the aside folder is still there,
  // or if the dot file or the subfolder was lost on the way.
  EXPECT_EQ(ListTree(scratch.Path()), Renamed(kOldTree, "configuration.installer-old", firstName));
  // Each file is the one that was set aside (its content is its first path).
  EXPECT_EQ(ReadWholeFile(scratch / (firstName + "\\sub\\deep.txt")),
            "configuration.installer-old\\sub\\deep.txt");

  // A second install in the same minute.
  ASSERT_TRUE(BuildTree(scratch.Path(), {"configuration.installer-old\\", "configuration.installer-old\\x"}));
  // Scheme and time are the same as before, so the plain name is taken and the number 2 is added.
  Text second = KeepReplacedConfiguration((folder + ".installer-old").c_str(), folder.c_str(),
                                          "Brisko", time);
  EXPECT_EQ(std::string(second.Str()), scratch / (firstName + "-2"));
  EXPECT_EQ(ReadWholeFile(scratch / (firstName + "-2\\x")), "configuration.installer-old\\x");
  // The first kept folder still has its own file: the second was neither merged into it nor put in
  // its place.
  EXPECT_EQ(ReadWholeFile(scratch / (firstName + "\\Core.cfg")), "configuration.installer-old\\Core.cfg");
}

// The folder kept by the call counts towards the three. In the first case it makes four with those
// already there, and A-20250101 goes: age is read from the stamp, whatever the scheme. Numbers
// within one minute compare as numbers, so 2 goes before 3 and 12; as text, 12 would have gone
// first. With the clock set back, the new folder has the oldest stamp of all and still stays.
TEST(KeepReplacedConfiguration, RemovesTheOldestBeyondThreeAndOnlyItsOwn) {
  const struct {
    const char* what;
    SYSTEMTIME now;
    std::vector<std::string> before;  // kept folders already there
    // Folders only; files from `before` are added to the expectation further down.
    std::vector<std::string> after;   // the kept folders afterwards
  } kCases[] = {
      {"the oldest goes",
       At(2026, 5, 1, 12, 0),
       {"configuration.before-A-20250101-0000\\", "configuration.before-B:x-20250301-0000\\",
        "configuration.before-A-20250201-0000\\"},
       {"configuration.before-A-20250201-0000\\", "configuration.before-B:x-20250301-0000\\",
        "configuration.before-S-20260501-1200\\"}},
      {"numbered ones of one minute: the lowest goes",
       At(2026, 5, 1, 12, 0),
       {"configuration.before-A-20250101-0000-3\\", "configuration.before-A-20250101-0000-12\\",
        "configuration.before-A-20250101-0000-2\\"},
       {"configuration.before-A-20250101-0000-12\\", "configuration.before-A-20250101-0000-3\\",
        "configuration.before-S-20260501-1200\\"}},
      {"a clock set back: the one kept now stays",
       At(2020, 1, 1, 0, 0),
       {"configuration.before-A-20250101-0000\\", "configuration.before-A-20250201-0000\\",
        "configuration.before-A-20250301-0000\\"},
       {"configuration.before-A-20250201-0000\\", "configuration.before-A-20250301-0000\\",
        "configuration.before-S-20200101-0000\\"}},
      {"names this program does not make, and files, are never removed",
       At(2026, 5, 1, 12, 0),
       {"configuration.before-mine\\", "configuration.before-A-2025-0101-0000\\",
        "configuration.before-A-20240101-0000", "configuration.before-A-20250101-0000-123\\",
        "configuration.before-A-20250101-0000\\", "configuration.before-A-20250101-0000\\x\\",
        "configuration.before-A-20250201-0000\\", "configuration.before-A-20250301-0000\\"},
       {"configuration.before-A-2025-0101-0000\\", "configuration.before-A-20250101-0000-123\\",
        "configuration.before-A-20250201-0000\\", "configuration.before-A-20250301-0000\\",
        "configuration.before-S-20260501-1200\\", "configuration.before-mine\\"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    std::vector<std::string> before = c.before;
    // Each case needs something to keep. If the aside folder were not renamed, its name would turn
    // up in `after` and fail the comparison, which is why the result of the call needs no check of
    // its own.
    before.push_back("configuration.installer-old\\");
    ASSERT_TRUE(BuildTree(scratch.Path(), before));
    const std::string folder = scratch / "configuration";
    KeepReplacedConfiguration((folder + ".installer-old").c_str(), folder.c_str(), "S", c.now);
    std::vector<std::string> after;
    for (const std::string& name : ListFolder(scratch.Path())) {
      // The backslash tells a folder from a file of the same name, in the notation the tables use.
      after.push_back(IsFolder(scratch / name) ? name + "\\" : name);
    }
    std::vector<std::string> expected = c.after;
    for (const std::string& entry : c.before) {
      if (entry.back() != '\\') expected.push_back(entry);  // files stay
    }
    // Only which names remain matters. The files were appended at the end, and the added
    // backslashes can change the order of the listing.
    std::sort(expected.begin(), expected.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected);
  }
}

// Aside folders left by an earlier run, as SetAside finds them.
TEST(ConfigurationBackup, AnEarlierRunsAsideIsPutBackOrNamedAndNeverLost) {
  // Each case runs SetAside, a failed install and Restore. Where an earlier aside went back, it is
  // itself set aside as the current configuration, so Restore brings back its Core.cfg. With two
  // asides neither is chosen and nothing is set aside, so Restore has nothing to bring back and
  // leaves the new folder with installed.cfg.
  const struct {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> earlier;  // the names EarlierAsides gives
    // What Restore brings back as configuration, from its first path.
    std::vector<std::string> restored;
  } kCases[] = {
      {"nothing in its place: it goes back",
       {"configuration.installer-old\\", "configuration.installer-old\\Core.cfg"},
       {},
       {"configuration\\", "configuration\\Core.cfg"}},
      {"an empty folder in its place: it goes back",
       {"configuration\\", "configuration.installer-old\\", "configuration.installer-old\\Core.cfg"},
       {},
       {"configuration\\", "configuration\\Core.cfg"}},
      {"a configuration in its place: both stay",
       {"configuration\\", "configuration\\new.cfg", "configuration.installer-old\\",
        "configuration.installer-old\\Core.cfg"},
       {"configuration.installer-old"},
       {"configuration\\", "configuration\\new.cfg"}},
      {"two of them and nothing in their place: which one is unclear",
       {"configuration.installer-old\\", "configuration.installer-old\\a.cfg",
        "configuration.installer-old-3\\", "configuration.installer-old-3\\b.cfg"},
       {"configuration.installer-old", "configuration.installer-old-3"},
       {"configuration\\", "configuration\\installed.cfg"}},
      {"names SetAside never gives, and files, are no aside folders",
       {"configuration\\", "configuration\\new.cfg", "configuration.installer-older\\",
        "configuration.installer-old-x\\", "configuration.installer-old-\\",
        "configuration.installer-old-2"},
       {},
       {"configuration\\", "configuration\\new.cfg"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    ASSERT_TRUE(BuildTree(scratch.Path(), c.before));
    // Taken before anything moves. As BuildTree writes each file's first path into it, this list
    // doubles as the set of contents that may turn up later.
    const std::vector<std::string> beforeTree = ListTree(scratch.Path());
    const std::string folder = scratch / "configuration";
    ConfigurationBackup backup;
    ASSERT_TRUE(backup.SetAside(folder.c_str()));
    // The same folder again (the per-user folder may be the target).
    ASSERT_TRUE(backup.SetAside(folder.c_str()));
    std::string earlier;
    // The expected text is the full paths in table order, with a line break between two but none
    // at the end. The / binds tighter than the +, so the separator goes in front of the joined
    // path. A name listed twice after the second SetAside would fail here.
    for (const std::string& name : c.earlier) earlier += (earlier.empty() ? "" : "\r\n") + scratch / name;
    EXPECT_EQ(std::string(backup.EarlierAsides().Str()), earlier);
    // A failed install: the new folder goes and what was set aside returns.
    ASSERT_TRUE(EnsureFolder(folder));
    ASSERT_TRUE(MakeFile(folder + "\\installed.cfg", "new"));
    EXPECT_STREQ(backup.Restore().Str(), "");
    std::vector<std::string> restored;
    for (const std::string& entry : ListTree(scratch.Path())) {
      // The backslash in the prefix keeps out configuration.installer-old and the other names that
      // merely begin the same.
      if (entry.rfind("configuration\\", 0) == 0) restored.push_back(entry);
    }
    EXPECT_EQ(restored, c.restored);
    for (const std::string& entry : restored) {
      // Folders have no content, and installed.cfg holds "new" rather than a path.
      if (entry.back() == '\\' || entry == "configuration\\installed.cfg") continue;
      std::string content = ReadWholeFile(scratch / entry);
      // The content need not equal the present path: a Core.cfg put back from an earlier aside
      // still holds configuration.installer-old\Core.cfg.
      EXPECT_NE(std::find(beforeTree.begin(), beforeTree.end(), content), beforeTree.end())
          << entry << " holds " << content;
    }
    // Every earlier aside that was not put back is as it was.
    for (const std::string& name : c.earlier) {
      for (const std::string& entry : beforeTree) {
        // With the backslash, configuration.installer-old does not also match the files of
        // configuration.installer-old-3.
        if (entry.rfind(name + "\\", 0) == 0 && entry.back() != '\\') {
          EXPECT_EQ(ReadWholeFile(scratch / entry), entry);
        }
      }
    }
  }
}

// The path of an install that succeeds: SetAside, the new folder, then Keep in place of Restore.
TEST(ConfigurationBackup, KeepNamesTheKeptFolderAndTheFolderStaysNew) {
  ScratchFolder scratch;
  const std::string folder = scratch / "configuration";
  ASSERT_TRUE(BuildTree(scratch.Path(), {"configuration\\", "configuration\\Core.cfg"}));
  ConfigurationBackup backup;
  ASSERT_TRUE(backup.SetAside(folder.c_str()));
  ASSERT_TRUE(EnsureFolder(folder));
  ASSERT_TRUE(MakeFile(folder + "\\installed.cfg", "new"));
  Text kept = backup.Keep("Tavisk", At(2027, 2, 3, 4, 5));
  const std::string name = "configuration.before-Tavisk-20270203-0405";
  EXPECT_EQ(std::string(kept.Str()), scratch / name);
  // '.' sorts before '\', so the kept folder comes first. The full listing also shows that no
  // aside folder remains.
  EXPECT_EQ(ListTree(scratch.Path()),
            (std::vector<std::string>{"configuration.before-Tavisk-20270203-0405\\",
                                      "configuration.before-Tavisk-20270203-0405\\Core.cfg",
                                      "configuration\\", "configuration\\installed.cfg"}));
  // The file still holds its first path, so it is the original one, though its folder has been
  // renamed since.
  EXPECT_EQ(ReadWholeFile(scratch / (name + "\\Core.cfg")), "configuration\\Core.cfg");
  EXPECT_STREQ(backup.Restore().Str(), "") << "Keep leaves nothing to restore";
  // A Restore that still acted after Keep would have removed the newly installed folder.
  EXPECT_EQ(ReadWholeFile(folder + "\\installed.cfg"), "new");
}

}  // namespace
