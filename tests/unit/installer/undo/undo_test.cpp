// The undo in one step, as far as it is the installer's own decisions: which
// folders a restore accepts, the restorer's command line, the entry in the
// user's list of installed programs (written, read back and removed through
// the registry, a failed write undone), and the entry of a kept folder that
// the rotation removes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/undo/kept_configuration.h"
#include "installer/undo/restore_configuration.h"
#include "installer/undo/restorer.h"
#include "installer/undo/uninstall_entry.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tree.h"

namespace {

TEST(KeptStampOf, AcceptsOnlyAKeptFolderOfAConfiguration) {
  const struct {
    const char* path;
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
    ASSERT_EQ(KeptStampOf(c.path, &time), c.kept);
    if (!c.kept) continue;
    EXPECT_EQ(time.wYear, c.year);
    EXPECT_EQ(time.wMonth, c.month);
    EXPECT_EQ(time.wDay, c.day);
    EXPECT_EQ(time.wHour, c.hour);
    EXPECT_EQ(time.wMinute, c.minute);
  }
}

// What the elevated copy's starter registers: the scheme's kept folder that
// is new since the handover began, whatever its stamp says (the clock may
// have gone back an hour meanwhile), and no other.
TEST(KeptFolderMadeSince, IsTheSchemesFolderThatWasNotThereBefore) {
  const struct {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> made;
    const char* found;  // "": none
  } kCases[] = {
      {"the one made", {"configuration.before-Brisko-20261214-1805\\"},
       {"configuration.before-Brisko-20261214-1806\\"}, "configuration.before-Brisko-20261214-1806"},
      {"older by its stamp than one that was there (the clock went back)",
       {"configuration.before-Brisko-20261025-0250\\"}, {"configuration.before-Brisko-20261025-0210\\"},
       "configuration.before-Brisko-20261025-0210"},
      {"numbered in the same minute", {"configuration.before-Brisko-20261214-1805\\"},
       {"configuration.before-Brisko-20261214-1805-2\\"}, "configuration.before-Brisko-20261214-1805-2"},
      {"none made", {"configuration.before-Brisko-20261214-1805\\"}, {}, ""},
      {"another scheme's, or one whose name only begins with the scheme's",
       {},
       {"configuration.before-Tavisk-20261214-1805\\", "configuration.before-Brisko-x-20261214-1805\\",
        "configuration.before-restore-20261214-1805\\"},
       ""},
      {"a file is no kept folder", {}, {"configuration.before-Brisko-20261214-1805"}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    std::string configuration = scratch / "configuration";
    ASSERT_TRUE(BuildTree(scratch.Path(), c.before));
    Text before = KeptFolderNames(configuration.c_str());
    ASSERT_TRUE(BuildTree(scratch.Path(), c.made));
    Text found = KeptFolderMadeSince(configuration.c_str(), "Brisko", before);
    EXPECT_EQ(std::string(found.Str()), *c.found ? scratch / c.found : std::string());
  }
}

// A restore is asked for by the switch right after the program; only the
// entry's command as written (one quoted folder, nothing after it) is taken
// whole, any other such line is refused.
TEST(IsRestoreCommandLine, OnlyTheSwitchRightAfterTheProgramAndOnlyOneFolder) {
  const struct {
    const char* line;
    bool restore;
    bool whole;
  } kCases[] = {
      {"\"C:\\r s\\Fb2kConfig-0.exe\" --restore \"C:\\p\\configuration.before-A-20261214-1805\"", true, true},
      {"Fb2kConfig-0.exe --restore \"C:\\p\"", true, true},
      {"x.exe \t --restore \"C:\\p\" \t", true, true},
      {"x.exe --restore \"C:\\a\" \"C:\\b\"", true, false},
      {"x.exe --restore \"C:\\a\" x", true, false},
      {"x.exe --restore \"C:\\a", true, false},
      {"x.exe --restore \"\"", true, false},
      {"x.exe --restore C:\\p", false, false},
      {"x.exe --restorex \"C:\\p\"", false, false},
      {"x.exe --Restore \"C:\\p\"", false, false},
      {"x.exe \"--restore\" \"C:\\p\"", false, false},
      {"\"C:\\--restore \"x.exe", false, false},
      {"x.exe --elevated-install 0123456789abcdef0123456789abcdef \"C:\\p\"", false, false},
      {"x.exe", false, false},
      {"", false, false},
      {nullptr, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line ? c.line : "(null)");
    EXPECT_EQ(IsRestoreCommandLine(c.line), c.restore);
    EXPECT_EQ(IsWholeRestoreCommandLine(c.line), c.whole);
  }
}

std::string KeyOf(const std::string& folder) { return UninstallKeyName(folder.c_str()).Str(); }

// One folder has one key, however it is written: in another case (letters
// of any script, as Windows compares names) or through a short name.
TEST(UninstallKeyName, OnePerProfileFolderHoweverItIsWritten) {
  ScratchFolder scratch;
  // ПРИМЕР ΑΛΦΑ ＦＯＯ (full-width) in code page 936, and in lower case.
  const char* kUpper =
      "\xA7\xB1\xA7\xB2\xA7\xAA\xA7\xAE\xA7\xA6\xA7\xB2 \xA6\xA1\xA6\xAB\xA6\xB5\xA6\xA1 \xA3\xC6\xA3\xCF\xA3\xCF";
  const char* kLower =
      "\xA7\xE1\xA7\xE2\xA7\xDA\xA7\xDE\xA7\xD6\xA7\xE2 \xA6\xC1\xA6\xCB\xA6\xD5\xA6\xC1 \xA3\xE6\xA3\xEF\xA3\xEF";
  ASSERT_TRUE(BuildTree(scratch.Path(), {std::string(kUpper) + "\\", "A long folder name\\"}));
  std::string name = KeyOf(scratch / kUpper);
  ASSERT_EQ(name.size(), 11u + 16u);
  EXPECT_EQ(name.substr(0, 11), "Fb2kConfig-");
  EXPECT_TRUE(IsUninstallKeyName(name.c_str())) << name;
  EXPECT_EQ(KeyOf(scratch / kLower), name);
  EXPECT_EQ(KeyOf(scratch / "A LONG FOLDER NAME"), KeyOf(scratch / "a long folder name"));
  EXPECT_NE(KeyOf(scratch / "A long folder name"), name);
  char shortPath[MAX_PATH];
  ASSERT_GT(GetShortPathNameA((scratch / "A long folder name").c_str(), shortPath, MAX_PATH), 0u);
  std::string shortForm = shortPath;
  ASSERT_NE(shortForm, scratch / "A long folder name") << "no short name to write it with";
  EXPECT_EQ(KeyOf(shortForm), KeyOf(scratch / "A long folder name")) << shortForm;
}

// Only keys as the installer makes them are written, read or removed: an
// empty digest ("Fb2kConfig-" alone) would give every folder one key.
TEST(IsUninstallKeyName, TheFormThatKeysAreMadeIn) {
  const struct {
    const char* name;
    bool key;
  } kCases[] = {
      {"Fb2kConfig-0123456789abcdef", true},
      {"Fb2kConfig-", false},
      {"Fb2kConfig-0123456789abcde", false},
      {"Fb2kConfig-0123456789abcdef0", false},
      {"Fb2kConfig-0123456789ABCDEF", false},
      {"Fb2kConfig-0123456789abcdeg", false},
      {"fb2kconfig-0123456789abcdef", false},
      {"Fb2kConfig-0123456789abcdef\\x", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsUninstallKeyName(c.name), c.key);
  }
}

// The kept folder that the entry under `key` restores; "" when there is
// none, "?" when it cannot be read.
std::string EntryKept(TextRef key) {
  Text kept;
  switch (ReadUninstallEntry(key, &kept)) {
    case EntryRead::kNone:
      return "";
    case EntryRead::kFound:
      return kept.Str();
    case EntryRead::kUnreadable:
      break;
  }
  return "?";
}

UninstallFacts FactsFor(const std::string& target) {
  UninstallFacts facts;
  facts.key = UninstallKeyName(target.c_str());
  facts.scheme = "Brisko";
  facts.target = target.c_str();
  facts.kept = (target + "\\configuration.before-Brisko-20261214-1805").c_str();
  facts.restorer = RestorerPathFor(facts.key);
  GetLocalTime(&facts.installed);
  facts.sizeKb = 12;
  return facts;
}

TEST(RegisterUninstallEntry, IsReadBackAndRemoved) {
  ScratchFolder scratch;
  UninstallFacts facts = FactsFor(scratch.Path());
  ASSERT_TRUE(RegisterUninstallEntry(facts));
  EXPECT_EQ(EntryKept(facts.key), std::string(facts.kept.Str()));
  // Another install into the folder replaces it.
  facts.kept = (scratch.Path() + "\\configuration.before-Tavisk-20261215-0000").c_str();
  ASSERT_TRUE(RegisterUninstallEntry(facts));
  EXPECT_EQ(EntryKept(facts.key), std::string(facts.kept.Str()));
  RemoveUninstallEntry(facts.key);
  EXPECT_TRUE(EntryKept(facts.key).empty());
}

// A value that cannot be written, whichever it is: no entry is left that
// the list would show half filled in.
int g_setCalls = 0;
int g_failingCall = 0;
LSTATUS WINAPI SetFailingOnce(HKEY key, const wchar_t* name, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD size) {
  if (++g_setCalls == g_failingCall) return ERROR_ACCESS_DENIED;
  return RegSetValueExW(key, name, reserved, type, data, size);
}
LSTATUS WINAPI CreateRefused(HKEY, const wchar_t*, DWORD, wchar_t*, DWORD, REGSAM,
                             SECURITY_ATTRIBUTES*, HKEY*, DWORD*) {
  return ERROR_ACCESS_DENIED;
}

TEST(RegisterUninstallEntry, AFailedWriteLeavesNoEntry) {
  ScratchFolder scratch;
  UninstallFacts facts = FactsFor(scratch.Path());
  constexpr int kValues = 10;
  for (int failing = 1; failing <= kValues; ++failing) {
    SCOPED_TRACE(failing);
    g_setCalls = 0;
    g_failingCall = failing;
    EXPECT_FALSE(RegisterUninstallEntry(facts, {RegCreateKeyExW, SetFailingOnce}));
    EXPECT_TRUE(EntryKept(facts.key).empty());
  }
  g_setCalls = 0;
  g_failingCall = kValues + 1;
  EXPECT_TRUE(RegisterUninstallEntry(facts, {RegCreateKeyExW, SetFailingOnce}));
  EXPECT_EQ(g_setCalls, kValues) << "the values written";
  EXPECT_FALSE(RegisterUninstallEntry(facts, {CreateRefused, SetFailingOnce}));
  EXPECT_TRUE(EntryKept(facts.key).empty()) << "an earlier entry stays";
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
    facts.kept = (scratch / c.entryKept).c_str();
    ASSERT_TRUE(RegisterUninstallEntry(facts));
    std::string restorer = facts.restorer.Str();
    ASSERT_TRUE(EnsureFolder(ParentFolder(restorer)));
    ASSERT_TRUE(MakeFile(restorer, "restorer"));

    RemoveOldestKept((scratch / "configuration").c_str(),
                     (scratch / "configuration.before-S-20260501-1200").c_str());
    EXPECT_EQ(ListTree(scratch.Path()),
              (std::vector<std::string>{"configuration.before-A-20250201-0000\\",
                                        "configuration.before-A-20250301-0000\\",
                                        "configuration.before-S-20260501-1200\\"}));
    EXPECT_EQ(EntryKept(facts.key), c.entryStays ? std::string(facts.kept.Str()) : "");
    EXPECT_EQ(Exists(restorer), c.entryStays);
    RemoveUninstallEntry(facts.key);
    RemoveRestorerFor(facts.key);
  }
}

// Only under a key as the installer makes them: a digest that could not be
// made gives no key, and nothing is written.
TEST(RegisterUninstallEntry, NothingWithoutAKey) {
  ScratchFolder scratch;
  UninstallFacts facts = FactsFor(scratch.Path());
  for (const char* key : {"", "Fb2kConfig-"}) {
    SCOPED_TRACE(key);
    facts.key = key;
    EXPECT_FALSE(RegisterUninstallEntry(facts));
    HKEY opened = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fb2kConfig-", 0,
                            KEY_QUERY_VALUE, &opened),
              ERROR_SUCCESS);
  }
}

// An entry that is there but cannot be read is not "no entry": the rotation
// leaves it and its restorer alone rather than guess.
TEST(ForgetUndoOf, AnEntryThatCannotBeReadStaysWithItsRestorer) {
  ScratchFolder scratch;
  UninstallFacts facts = FactsFor(scratch.Path());
  ASSERT_TRUE(RegisterUninstallEntry(facts));
  std::string restorer = facts.restorer.Str();
  ASSERT_TRUE(EnsureFolder(ParentFolder(restorer)));
  ASSERT_TRUE(MakeFile(restorer, "restorer"));
  std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  for (const char* c = facts.key.Str(); *c; ++c) key += static_cast<wchar_t>(*c);
  HKEY opened = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &opened), ERROR_SUCCESS);
  DWORD number = 1;
  ASSERT_EQ(RegSetValueExW(opened, L"Fb2kKeptConfiguration", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&number), sizeof number),
            ERROR_SUCCESS);
  RegCloseKey(opened);
  EXPECT_EQ(EntryKept(facts.key), "?");

  ForgetUndoOf(facts.target, facts.kept);
  EXPECT_EQ(EntryKept(facts.key), "?") << "the entry went";
  EXPECT_TRUE(Exists(restorer)) << "the restorer went";
  RemoveUninstallEntry(facts.key);
  EXPECT_EQ(EntryKept(facts.key), "");
  RemoveRestorerFor(facts.key);
  EXPECT_FALSE(Exists(restorer));
}

// The last rename of a restore, and what a failure leaves: the current
// configuration is put back under its name, and where that fails too, the
// outcome says so (the restore then names the folder that holds it and
// starts no player onto the profile).
std::vector<std::string> g_renames;
int g_failingRename = 0;  // 0: none fails; -1: every one fails
bool RecordedMove(TextRef from, TextRef to) {
  g_renames.push_back(std::string(from.p) + " > " + to.p);
  return g_failingRename != -1 && static_cast<int>(g_renames.size()) != g_failingRename;
}

TEST(MoveKeptIntoPlace, AFailedRenameIsPutBackOrTold) {
  const struct {
    const char* what;
    const char* keptNow;
    int failing;
    RenameOutcome outcome;
    std::vector<std::string> renames;
  } kCases[] = {
      {"restored", "C:\\p\\now", 0, RenameOutcome::kRestored, {"C:\\p\\kept > C:\\p\\configuration"}},
      {"put back", "C:\\p\\now", 1, RenameOutcome::kUnchanged,
       {"C:\\p\\kept > C:\\p\\configuration", "C:\\p\\now > C:\\p\\configuration"}},
      {"stranded", "C:\\p\\now", -1, RenameOutcome::kStranded,
       {"C:\\p\\kept > C:\\p\\configuration", "C:\\p\\now > C:\\p\\configuration"}},
      {"no configuration to put back", "", -1, RenameOutcome::kUnchanged,
       {"C:\\p\\kept > C:\\p\\configuration"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    g_renames.clear();
    g_failingRename = c.failing;
    EXPECT_EQ(MoveKeptIntoPlace("C:\\p\\kept", "C:\\p\\configuration", c.keptNow, {RecordedMove}),
              c.outcome);
    EXPECT_EQ(g_renames, c.renames);
  }
}

}  // namespace
