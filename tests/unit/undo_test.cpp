// The undo in one step, as far as it is the installer's own decisions: which
// folders a restore accepts, the restorer's command line, the entry in the
// user's list of installed programs (written, read back and removed through
// the registry, a failed write undone), and the entry of a kept folder that
// the rotation removes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/kept_configuration.h"
#include "installer/restore_configuration.h"
#include "installer/restorer.h"
#include "installer/uninstall_entry.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tree.h"

namespace {

// The stamp is read from the end of the last path component: date, time and an optional counter,
// so "-20261214-1805-3" still gives 18:05. What stands between "configuration.before-" and the
// stamp is free: it may be missing, end in a hyphen or hold code page 936 bytes. The fixed part
// matches in any case, but a seven-digit date, a subfolder or even a trailing backslash is
// refused.
TEST(KeptStampOf, AcceptsOnlyAKeptFolderOfAConfiguration) {
  const struct {
    const char* path;
    // Rows with false carry zeros only to fill the struct; the loop leaves them before the time is
    // compared.
    bool kept;
    WORD year, month, day, hour, minute;
  } kCases[] = {
      {"C:\\p\\configuration.before-Brisko-20261214-1805", true, 2026, 12, 14, 18, 5},
      {"C:\\p\\configuration.before-Brisko-20261214-1805-3", true, 2026, 12, 14, 18, 5},
      {"C:\\p\\Configuration.BEFORE-x-20200102-0304", true, 2020, 1, 2, 3, 4},
      {"C:\\p\\configuration.before-restore-20261214-2359", true, 2026, 12, 14, 23, 59},
      // 小Ostalu- in code page 936
      {"C:\\p\\configuration.before-\xD0\xA1Ostalu--20261214-1805", true, 2026, 12, 14, 18, 5},
      {"C:\\p\\configuration.before-20261214-1805", true, 2026, 12, 14, 18, 5},
      {"C:\\p\\configuration.before-Brisko", false, 0, 0, 0, 0, 0},
      {"C:\\p\\configuration.before-Brisko-2026121-1805", false, 0, 0, 0, 0, 0},
      {"C:\\p\\configuration", false, 0, 0, 0, 0, 0},
      {"C:\\p\\configuration.installer-old", false, 0, 0, 0, 0, 0},
      {"C:\\p\\other.before-Brisko-20261214-1805", false, 0, 0, 0, 0, 0},
      {"C:\\p\\configuration.before-Brisko-20261214-1805\\sub", false, 0, 0, 0, 0, 0},
      {"C:\\p\\configuration.before-Brisko-20261214-1805\\", false, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    SYSTEMTIME time = {};
    // A wrong verdict ends the whole test here, since the time fields mean nothing without a
    // stamp; the trace names the path that caused it.
    ASSERT_EQ(KeptStampOf(c.path, &time), c.kept);
    if (!c.kept) continue;
    EXPECT_EQ(time.wYear, c.year);
    EXPECT_EQ(time.wMonth, c.month);
    EXPECT_EQ(time.wDay, c.day);
    EXPECT_EQ(time.wHour, c.hour);
    EXPECT_EQ(time.wMinute, c.minute);
  }
}

// What the elevated copy's starter registers: the newest folder that an
// install of the scheme kept since the handover began, and no other.
TEST(NewestKeptSince, IsTheSchemesNewestSinceTheMinuteGiven) {
  // Seconds stay zero because folder names carry minutes only. A folder stamped 1805 therefore
  // counts as made since 18:05, and one stamped 1804 does not.
  SYSTEMTIME since = {};
  since.wYear = 2026;
  since.wMonth = 12;
  since.wDay = 14;
  since.wHour = 18;
  since.wMinute = 5;
  const struct {
    const char* what;
    // A trailing backslash makes BuildTree create a folder; without it the entry is a file, which
    // is what the "a file is no kept folder" row relies on.
    std::vector<std::string> folders;
    const char* newest;  // "": none
  } kCases[] = {
      {"the one made then", {"configuration.before-Brisko-20261214-1805\\"},
       "configuration.before-Brisko-20261214-1805"},
      {"the newest of several",
       {"configuration.before-Brisko-20261214-1805\\", "configuration.before-Brisko-20261214-1805-2\\",
        "configuration.before-Brisko-20261214-1806\\", "configuration.before-Brisko-20261214-1804\\"},
       "configuration.before-Brisko-20261214-1806"},
      {"numbered in the same minute", {"configuration.before-Brisko-20261214-1805-12\\",
                                       "configuration.before-Brisko-20261214-1805-3\\"},
       "configuration.before-Brisko-20261214-1805-12"},
      {"older ones are not this install's", {"configuration.before-Brisko-20261214-1804\\"}, ""},
      {"another scheme's, or one whose name only begins with the scheme's",
       {"configuration.before-Tavisk-20261214-1805\\", "configuration.before-Brisko-x-20261214-1805\\",
        "configuration.before-restore-20261214-1805\\"},
       ""},
      {"a file is no kept folder", {"configuration.before-Brisko-20261214-1805"}, ""},
      {"none", {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own empty folder, so the kept folders of an earlier row cannot be found by
    // a later one.
    ScratchFolder scratch;
    ASSERT_TRUE(BuildTree(scratch.Path(), c.folders));
    // The path given is that of the live configuration folder, which no row creates: only its kept
    // siblings count. Within one minute the counter has to be compared as a number, since as text
    // "-12" would sort before "-3" and the older folder would win.
    Text newest = NewestKeptSince((scratch / "configuration").c_str(), "Brisko", since);
    // The result is a full path without a trailing backslash, or empty text when no folder
    // qualifies.
    EXPECT_EQ(std::string(newest.Str()), *c.newest ? scratch / c.newest : std::string());
  }
}

// The switch must match exactly, in lower case and unquoted, after spaces or tabs, and a quoted
// path must follow. A program path that itself contains "--restore " inside its quotes must not
// count, so the program has to be skipped as a quoted unit and not searched.
TEST(IsRestoreCommandLine, OnlyTheSwitchRightAfterTheProgram) {
  const struct {
    // An empty line and a null pointer are both valid input and mean no restore.
    const char* line;
    bool restore;
  } kCases[] = {
      {"\"C:\\r s\\Fb2kConfig-0.exe\" --restore \"C:\\p\\configuration.before-A-20261214-1805\"", true},
      {"Fb2kConfig-0.exe --restore \"C:\\p\"", true},
      {"x.exe \t --restore \"C:\\p\"", true},
      {"x.exe --restore C:\\p", false},
      {"x.exe --restorex \"C:\\p\"", false},
      {"x.exe --Restore \"C:\\p\"", false},
      {"x.exe \"--restore\" \"C:\\p\"", false},
      {"\"C:\\--restore \"x.exe", false},
      {"x.exe --elevated-install 0123456789abcdef0123456789abcdef \"C:\\p\"", false},
      {"x.exe", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line ? c.line : "(null)");
    EXPECT_EQ(IsRestoreCommandLine(c.line), c.restore);
  }
}

// The name is the prefix and 16 lower-case hexadecimal digits that depend on the folder's path, 27
// characters in all. Spelling the path in another case must give the same name, or one folder
// could end up with two entries in the list.
TEST(UninstallKeyName, OnePerProfileFolderWhateverItsCase) {
  std::string name = UninstallKeyName("C:\\Apps\\foobar2000").Str();
  ASSERT_EQ(name.size(), 11u + 16u);
  EXPECT_EQ(name.substr(0, 11), "Fb2kConfig-");
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 11), std::string::npos) << name;
  EXPECT_EQ(std::string(UninstallKeyName("c:\\APPS\\FOOBAR2000").Str()), name);
  EXPECT_NE(std::string(UninstallKeyName("C:\\Apps\\foobar2000-2").Str()), name);
}

// Builds facts whose target is the test's own scratch folder, which keeps its entry apart from
// those of other folders. Neither the kept folder nor the restorer is created here; a test that
// needs them on disk makes them itself.
UninstallFacts FactsFor(const std::string& target) {
  UninstallFacts facts;
  facts.scheme = "Brisko";
  facts.target = target.c_str();
  facts.kept = (target + "\\configuration.before-Brisko-20261214-1805").c_str();
  facts.restorer = RestorerPathFor(facts.target);
  GetLocalTime(&facts.installed);
  facts.sizeKb = 12;
  return facts;
}

TEST(RegisterUninstallEntry, IsReadBackAndRemoved) {
  ScratchFolder scratch;
  UninstallFacts facts = FactsFor(scratch.Path());
  // Registration succeeds although the kept folder does not exist, so it must not depend on
  // finding it.
  ASSERT_TRUE(RegisterUninstallEntry(facts));
  EXPECT_EQ(std::string(UninstallEntryKept(facts.target).Str()), std::string(facts.kept.Str()));
  // Another install into the folder replaces it.
  facts.kept = (scratch.Path() + "\\configuration.before-Tavisk-20261215-0000").c_str();
  ASSERT_TRUE(RegisterUninstallEntry(facts));
  // The read must give the second path; the lookup goes by target alone, so both registrations
  // share one entry.
  EXPECT_EQ(std::string(UninstallEntryKept(facts.target).Str()), std::string(facts.kept.Str()));
  RemoveUninstallEntry(facts.target);
  // Empty text is how the lookup reports that there is no entry.
  EXPECT_TRUE(UninstallEntryKept(facts.target).IsEmpty());
}

// A value that cannot be written, whichever it is: no entry is left that
// the list would show half filled in.
int g_setCalls = 0;
// The number, counted from 1, of the write to refuse. Both counters have to be set before each
// registration, as the count runs on across calls.
int g_failingCall = 0;
// Has the exact signature of RegSetValueExW so that it can take its place. Calls other than the
// chosen one really write to the registry, and the refused call is counted too.
LSTATUS WINAPI SetFailingOnce(HKEY key, const wchar_t* name, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD size) {
  // The count goes up before the comparison, so the first write is call 1 and a g_failingCall of 0
  // would refuse nothing.
  if (++g_setCalls == g_failingCall) return ERROR_ACCESS_DENIED;
  return RegSetValueExW(key, name, reserved, type, data, size);
}
// Stands in for RegCreateKeyExW and refuses at once, without touching the handle it was given to
// fill.
LSTATUS WINAPI CreateRefused(HKEY, const wchar_t*, DWORD, wchar_t*, DWORD, REGSAM,
                             SECURITY_ATTRIBUTES*, HKEY*, DWORD*) {
  return ERROR_ACCESS_DENIED;
}

TEST(RegisterUninstallEntry, AFailedWriteLeavesNoEntry) {
  ScratchFolder scratch;
  UninstallFacts facts = FactsFor(scratch.Path());
  // Must equal the number of values a registration writes; the check after the loop holds it to
  // that.
  constexpr int kValues = 10;
  // Each round refuses one write later. With failing at 4, three values are written for real and
  // the fourth is refused, so the registration has to take back the three already there.
  for (int failing = 1; failing <= kValues; ++failing) {
    SCOPED_TRACE(failing);
    g_setCalls = 0;
    g_failingCall = failing;
    EXPECT_FALSE(RegisterUninstallEntry(facts, {RegCreateKeyExW, SetFailingOnce}));
    EXPECT_TRUE(UninstallEntryKept(facts.target).IsEmpty());
  }
  g_setCalls = 0;
  // Call 11 is never reached while there are ten values, so nothing is refused. Should the entry
  // gain a value, this registration fails at call 11 and shows that kValues has to grow.
  g_failingCall = kValues + 1;
  EXPECT_TRUE(RegisterUninstallEntry(facts, {RegCreateKeyExW, SetFailingOnce}));
  EXPECT_EQ(g_setCalls, kValues) << "the values written";
  EXPECT_FALSE(RegisterUninstallEntry(facts, {CreateRefused, SetFailingOnce}));
  EXPECT_TRUE(UninstallEntryKept(facts.target).IsEmpty()) << "an earlier entry stays";
}

// The rotation removes the oldest kept folder; the entry that would restore
// it goes with it, and its restorer. An entry of a folder that stays, stays.
TEST(RemoveOldestKept, TheEntryOfTheFolderThatGoesGoesWithIt) {
  const struct {
    const char* what;
    const char* entryKept;
    bool entryStays;
  } kCases[] = {
      {"the oldest goes with its entry", "configuration.before-A-20250101-0000", false},
      {"the entry of one that stays stays", "configuration.before-A-20250201-0000", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    ASSERT_TRUE(BuildTree(scratch.Path(),
                          {"configuration.before-A-20250101-0000\\", "configuration.before-A-20250201-0000\\",
                           "configuration.before-A-20250301-0000\\", "configuration.before-S-20260501-1200\\"}));
    UninstallFacts facts = FactsFor(scratch.Path());
    // Replaces the kept folder that FactsFor chose with one that exists in this tree.
    facts.kept = (scratch / c.entryKept).c_str();
    ASSERT_TRUE(RegisterUninstallEntry(facts));
    std::string restorer = facts.restorer.Str();
    ASSERT_TRUE(EnsureFolder(ParentFolder(restorer)));
    ASSERT_TRUE(MakeFile(restorer, "restorer"));

    RemoveOldestKept((scratch / "configuration").c_str(),
                     (scratch / "configuration.before-S-20260501-1200").c_str());
    // Of four kept folders the one from January goes, in both rows. In the second row the restorer
    // still exists and yet is not listed, so it lies outside the scratch folder.
    EXPECT_EQ(ListTree(scratch.Path()),
              (std::vector<std::string>{"configuration.before-A-20250201-0000\\",
                                        "configuration.before-A-20250301-0000\\",
                                        "configuration.before-S-20260501-1200\\"}));
    EXPECT_EQ(!UninstallEntryKept(facts.target).IsEmpty(), c.entryStays);
    EXPECT_EQ(Exists(restorer), c.entryStays);
    // The second row still has its entry and restorer at this point. Neither is part of the
    // scratch folder, so they have to be removed by hand.
    RemoveUninstallEntry(facts.target);
    RemoveRestorerFor(facts.target);
  }
}

}  // namespace
