// Which folders the elevated copy may change, judged from the owners and
// permissions of every level of the path, written as SDDL.
#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/files/entry_identity.h"
#include "host/files/file_tree.h"
#include "host/files/held_folders.h"
#include "installer/elevation/folder_policy.h"
#include "installer/elevation/folder_refusal.h"
#include "support/scratch.h"
#include "support/tree.h"

namespace {

#define TI "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
#define USER "S-1-5-21-1004336348-1177238915-682003330-1001"

// As Windows sets them up: the drive's root, Program Files, and a folder an
// administrator's installer made in it (its permissions inherited).
const char kRoot[] =
    "O:" TI "D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
    "(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)";
const char kProgramFiles[] =
    "O:" TI "D:PAI(A;;FA;;;" TI ")(A;CIIO;GA;;;" TI ")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)"
    "(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)"
    "(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)";
const char kPlayer[] =
    "O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)(A;OICIIOID;GA;;;CO)";

std::string With(const char* sddl, const char* more) { return std::string(sddl) + more; }

class Descriptors {
 public:
  explicit Descriptors(const std::vector<std::string>& sddl) {
    for (const std::string& s : sddl) {
      PSECURITY_DESCRIPTOR sd = nullptr;
      if (!s.empty() && !ConvertStringSecurityDescriptorToSecurityDescriptorA(
                            s.c_str(), SDDL_REVISION_1, &sd, nullptr)) {
        ADD_FAILURE() << "not SDDL: " << s;
      }
      list_.push_back(sd);
    }
  }
  ~Descriptors() {
    for (PSECURITY_DESCRIPTOR sd : list_) LocalFree(sd);
  }
  const PSECURITY_DESCRIPTOR* Levels() const { return list_.data(); }
  int Count() const { return static_cast<int>(list_.size()); }

 private:
  std::vector<PSECURITY_DESCRIPTOR> list_;
};

TEST(JudgeFolderLevels, OnlyTheTrustedCanChangeTheFolderOrMoveItsPath) {
  PSID user = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA(USER, &user));
  const std::string root = kRoot, programFiles = kProgramFiles, player = kPlayer;
  struct Case {
    const char* what;
    std::vector<std::string> levels;  // "" : unreadable
    bool asUser;                      // the user is the account that would change it
    FolderVerdict verdict;
  } cases[] = {
      {"a Program Files-like chain", {root, programFiles, player}, false, FolderVerdict::kAccepted},
      {"a folder the user owns",
       {root, programFiles, "O:" USER "D:(A;;FA;;;SY)(A;;FA;;;BA)"}, false,
       FolderVerdict::kOwnedByAnother},
      {"the same, changed by the user's own elevated account",
       {root, programFiles, "O:" USER "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" USER ")"}, true,
       FolderVerdict::kAccepted},
      {"a parent the user owns", {root, "O:" USER "D:(A;;0x1200a9;;;BU)", player}, false,
       FolderVerdict::kOwnedByAnother},
      {"Users may add a subfolder to the folder",
       {root, programFiles, With(kPlayer, "(A;;0x4;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Users may add a file to the folder", {root, programFiles, With(kPlayer, "(A;;0x2;;;BU)")},
       false, FolderVerdict::kOpenToAnother},
      {"Users may write the folder's attributes: an empty one becomes a mount point",
       {root, programFiles, With(kPlayer, "(A;;0x100;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Users may write the attributes of the subfolders made inside",
       {root, programFiles, With(kPlayer, "(A;CIIO;0x100;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Users may write the folder (generic)", {root, programFiles, With(kPlayer, "(A;;GW;;;BU)")},
       false, FolderVerdict::kOpenToAnother},
      {"Users may write a parent (generic): no rename", {root, With(kProgramFiles, "(A;;GW;;;BU)"), player},
       false, FolderVerdict::kAccepted},
      {"Authenticated Users may delete a level",
       {root, With(kProgramFiles, "(A;;SD;;;AU)"), player}, false, FolderVerdict::kOpenToAnother},
      {"Authenticated Users may delete the folder itself",
       {root, programFiles, With(kPlayer, "(A;;SD;;;AU)")}, false, FolderVerdict::kOpenToAnother},
      {"Users may delete what a parent holds",
       {root, With(kProgramFiles, "(A;;0x40;;;BU)"), player}, false, FolderVerdict::kOpenToAnother},
      {"Users may delete what the root holds", {With(kRoot, "(A;;0x40;;;BU)"), programFiles, player},
       false, FolderVerdict::kOpenToAnother},
      {"Everyone may change a level's permissions",
       {root, With(kProgramFiles, "(A;;WD;;;WD)"), player}, false, FolderVerdict::kOpenToAnother},
      {"Everyone may take a level's ownership",
       {With(kRoot, "(A;;WO;;;WD)"), programFiles, player}, false, FolderVerdict::kOpenToAnother},
      {"Everyone may do anything (generic) with a level",
       {root, programFiles, With(kPlayer, "(A;;GA;;;WD)")}, false, FolderVerdict::kOpenToAnother},
      {"inherit-only entries give nothing now, CREATOR OWNER's is the copy's own",
       {root, programFiles, With(kPlayer, "(A;OICIIO;GA;;;CO)(A;OICIIO;GA;;;CG)")}, false,
       FolderVerdict::kAccepted},
      {"Program Files itself as the target, with its CREATOR OWNER grant",
       {root, programFiles}, false, FolderVerdict::kAccepted},
      {"Users get full control of everything made inside (inherit-only)",
       {root, programFiles, With(kPlayer, "(A;OICIIO;GA;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Users may add subfolders to the subfolders made inside",
       {root, programFiles, With(kPlayer, "(A;CIIO;0x4;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Users may write the files made inside",
       {root, programFiles, With(kPlayer, "(A;OIIO;0x2;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Users may write (generic) here and in everything made inside",
       {root, programFiles, With(kPlayer, "(A;OICI;GW;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Authenticated Users may delete what is made inside",
       {root, programFiles, With(kPlayer, "(A;OICIIO;SD;;;AU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Users may delete what the subfolders made inside hold",
       {root, programFiles, With(kPlayer, "(A;CIIO;DC;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Everyone may change the permissions of what is made inside",
       {root, programFiles, With(kPlayer, "(A;CIIO;WD;;;WD)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Users may take the ownership of the files made inside",
       {root, programFiles, With(kPlayer, "(A;OIIO;WO;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"Users may read and run what is made inside",
       {root, programFiles, With(kPlayer, "(A;OICIIO;GXGR;;;BU)(A;OICI;0x1200a9;;;BU)")}, false,
       FolderVerdict::kAccepted},
      {"an inherit-only entry that nothing inherits",
       {root, programFiles, With(kPlayer, "(A;IO;GA;;;BU)")}, false, FolderVerdict::kAccepted},
      {"an inheritable grant on a parent: the target's own entries decide",
       {root, With(kProgramFiles, "(A;OICIIO;GA;;;BU)"), player}, false,
       FolderVerdict::kAccepted},
      {"the user's elevated account inherits its own grant",
       {root, programFiles, With(kPlayer, "(A;OICIIO;GA;;;" USER ")")}, true,
       FolderVerdict::kAccepted},
      {"a denial does not outweigh a grant here",
       {root, programFiles, With(kPlayer, "(D;;0x4;;;BU)(A;;0x4;;;BU)")}, false,
       FolderVerdict::kOpenToAnother},
      {"an empty DACL: nobody may do anything", {root, programFiles, "O:BAD:"}, false,
       FolderVerdict::kAccepted},
      {"no DACL at all: everybody may do anything", {root, programFiles, "O:BA"}, false,
       FolderVerdict::kOpenToAnother},
      {"no owner", {root, programFiles, "D:(A;;FA;;;BA)"}, false, FolderVerdict::kUnreadable},
      {"an unreadable level", {root, "", player}, false, FolderVerdict::kUnreadable},
      {"the user's rights are not trusted for another account",
       {root, programFiles, With(kPlayer, "(A;;FA;;;" USER ")")}, false,
       FolderVerdict::kOpenToAnother},
      {"owned by SYSTEM and TrustedInstaller", {"O:SYD:(A;;FA;;;SY)", "O:" TI "D:(A;;FA;;;" TI ")"},
       false, FolderVerdict::kAccepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Descriptors levels(c.levels);
    EXPECT_EQ(JudgeFolderLevels(levels.Levels(), levels.Count(), c.asUser ? user : nullptr),
              c.verdict);
  }
  EXPECT_EQ(JudgeFolderLevels(nullptr, 0, nullptr), FolderVerdict::kUnreadable);
  LocalFree(user);
}

// A folder below the target, as the copy finds or makes it (its entries
// inherited from the target's), is judged on its own: nobody else may
// change it, what is made in it, or rename or delete it.
TEST(JudgeFolderBelow, OnlyTheTrustedCanChangeOrMoveIt) {
  PSID user = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA(USER, &user));
  const char kMade[] = "O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)";
  struct Case {
    const char* what;
    std::string folder;  // "" : unreadable
    bool asUser;
    FolderVerdict verdict;
  } cases[] = {
      {"made by the copy under a Program Files-like target", kMade, false, FolderVerdict::kAccepted},
      {"made by the user's own elevated account", "O:" USER "D:(A;OICI;FA;;;" USER ")", true,
       FolderVerdict::kAccepted},
      {"owned by the user, changed by an administrator", "O:" USER "D:(A;;FA;;;BA)", false,
       FolderVerdict::kOwnedByAnother},
      {"Users may delete or rename it", With(kMade, "(A;;SD;;;BU)"), false,
       FolderVerdict::kOpenToAnother},
      {"Users may add files to it", With(kMade, "(A;;0x2;;;BU)"), false,
       FolderVerdict::kOpenToAnother},
      {"Users may write its attributes", With(kMade, "(A;;0x100;;;BU)"), false,
       FolderVerdict::kOpenToAnother},
      {"Users get full control of what is made in it", With(kMade, "(A;OICIIO;GA;;;BU)"), false,
       FolderVerdict::kOpenToAnother},
      {"CREATOR OWNER's grant for what is made in it", With(kMade, "(A;OICIIO;GA;;;CO)"), false,
       FolderVerdict::kAccepted},
      {"unreadable", "", false, FolderVerdict::kUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Descriptors folder({c.folder});
    EXPECT_EQ(JudgeFolderBelow(folder.Levels()[0], c.asUser ? user : nullptr), c.verdict);
  }
  LocalFree(user);
}

// Two forms that Wine's SDDL parser does not make: a null DACL (it reads
// NO_ACCESS_CONTROL as an empty one), and an entry of a type that the policy
// does not read (an object entry, whose layout differs), made here by
// changing the type of a plain entry that grants nothing dangerous.
TEST(JudgeFolderLevels, ANullDaclAndAnUnreadEntryAreRefused) {
  Descriptors chain({kRoot, kProgramFiles, With(kPlayer, "(A;;0x1200a9;;;BU)")});
  ASSERT_EQ(JudgeFolderLevels(chain.Levels(), chain.Count(), nullptr), FolderVerdict::kAccepted);
  BOOL present = FALSE, defaulted = FALSE;
  ACL* dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(chain.Levels()[2], &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);
  ACE_HEADER* last = nullptr;
  ASSERT_TRUE(GetAce(dacl, dacl->AceCount - 1, reinterpret_cast<void**>(&last)));
  last->AceType = ACCESS_ALLOWED_OBJECT_ACE_TYPE;
  EXPECT_EQ(JudgeFolderLevels(chain.Levels(), chain.Count(), nullptr), FolderVerdict::kOpenToAnother)
      << "an object entry";
  last->AceType = ACCESS_ALLOWED_ACE_TYPE;

  SECURITY_DESCRIPTOR nullDacl;
  ASSERT_TRUE(InitializeSecurityDescriptor(&nullDacl, SECURITY_DESCRIPTOR_REVISION));
  PSID administrators = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("BA", &administrators));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&nullDacl, administrators, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&nullDacl, TRUE, nullptr, FALSE));
  PSECURITY_DESCRIPTOR levels[] = {chain.Levels()[0], chain.Levels()[1], &nullDacl};
  EXPECT_EQ(JudgeFolderLevels(levels, 3, nullptr), FolderVerdict::kOpenToAnother) << "a null DACL";
  LocalFree(administrators);
}

// Below the target the walk puts every folder to the judge, also those whose
// names code page 936 lacks (listed by their short names). Here the judge
// reads each folder's security from a table by its long name, as the
// elevated copy reads it from the folder: a folder that another account may
// delete or rename stops the walk, whatever its name.
std::vector<std::wstring> g_judgedNames;
std::wstring g_openName;

bool JudgeByName(HANDLE folder, TextRef) {
  wchar_t path[1024];
  int length = FinalPathOf(folder, path, 1024);
  std::wstring name(path, length);
  name = name.substr(name.rfind(L'\\') + 1);
  g_judgedNames.push_back(name);
  const char kMade[] = "O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)";
  Descriptors security({name == g_openName ? With(kMade, "(A;;SD;;;BU)") : std::string(kMade)});
  return JudgeFolderBelow(security.Levels()[0], nullptr) == FolderVerdict::kAccepted;
}

TEST(JudgeFolderBelow, AFolderNamedOutsideTheCodePageIsJudgedAndRefusedToo) {
  struct Judged {
    Judged() { SetFolderJudge(JudgeByName); }
    ~Judged() { SetFolderJudge(nullptr); }
  } judged;
  for (const wchar_t* open : {L"Soren", L".S\u00F8ren", L"\uC74C\uC545", L"x\\\U0001F3B5"}) {
    std::wstring openPath = open;
    SCOPED_TRACE(testing::PrintToString(openPath));
    ScratchFolder scratch;
    const std::string root = scratch / "configuration";
    SetFolderJudge(nullptr);
    ASSERT_TRUE(BuildTree(scratch.Path(), {"configuration\\"}));
    ASSERT_TRUE(BuildWideTree(root, {L"Soren\\", L".S\u00F8ren\\", L"\uC74C\uC545\\", L"x\\",
                                     L"x\\\U0001F3B5\\", L"x\\\U0001F3B5\\a.cfg"}));
    SetFolderJudge(JudgeByName);
    g_openName = openPath.substr(openPath.rfind(L'\\') + 1);
    g_judgedNames.clear();
    EXPECT_FALSE(HoldEachFolderOfTree(root.c_str()));
    EXPECT_NE(std::find(g_judgedNames.begin(), g_judgedNames.end(), g_openName), g_judgedNames.end());
    // With nobody else's rights, every one of them is judged and accepted.
    g_openName.clear();
    g_judgedNames.clear();
    EXPECT_TRUE(HoldEachFolderOfTree(root.c_str()));
    std::sort(g_judgedNames.begin(), g_judgedNames.end());
    EXPECT_EQ(g_judgedNames, (std::vector<std::wstring>{L".S\u00F8ren", L"Soren", L"configuration",
                                                         L"x", L"\uC74C\uC545", L"\U0001F3B5"}));
    SetFolderJudge(nullptr);
  }
}

// Each cause of a refusal has its own words around the folder's name, and
// every one of them says what to do.
TEST(FolderRefusal, EachCauseSaysWhyAndWhatToDo) {
  const struct {
    const char* what;
    FolderRefusal why;
  } causes[] = {
      {"another account", FolderRefusal::kOpenToAnother},
      {"a link", FolderRefusal::kLink},
      {"a network path", FolderRefusal::kNetwork},
      {"unreadable", FolderRefusal::kUnreadable},
      {"not the player's", FolderRefusal::kNotThePlayers},
  };
  std::vector<std::string> seen;
  for (const auto& c : causes) {
    SCOPED_TRACE(c.what);
    RefusalWords words = WordsOfRefusal(c.why);
    ASSERT_TRUE(words.before && words.after);
    // The folder stands on a line of its own.
    EXPECT_NE(std::string(words.before).rfind("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(std::string(words.after).find("\r\n\r\n"), 0u);
    EXPECT_NE(std::string(words.after).find("配置没有任何改动"), std::string::npos);
    EXPECT_NE(std::string(words.after).find("请"), std::string::npos) << "no way out";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), words.after), 0) << "the same words as another";
    seen.push_back(words.after);
  }
  const struct {
    HoldRefusal hold;
    FolderRefusal why;
  } holds[] = {
      {HoldRefusal::kNetwork, FolderRefusal::kNetwork},
      {HoldRefusal::kLink, FolderRefusal::kLink},
      {HoldRefusal::kUnopened, FolderRefusal::kUnreadable},
  };
  for (const auto& h : holds) EXPECT_EQ(RefusalOfHold(h.hold), h.why);
  const struct {
    FolderVerdict verdict;
    FolderRefusal why;
  } verdicts[] = {
      {FolderVerdict::kUnreadable, FolderRefusal::kUnreadable},
      {FolderVerdict::kOwnedByAnother, FolderRefusal::kOpenToAnother},
      {FolderVerdict::kOpenToAnother, FolderRefusal::kOpenToAnother},
  };
  for (const auto& v : verdicts) EXPECT_EQ(RefusalOfVerdict(v.verdict), v.why);
}

}  // namespace
