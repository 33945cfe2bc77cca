// GetSpecialFolder with the folders moved where the case needs them: the
// application-data folder through the user's shell-folder registry value,
// the temporary folder through TMP.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "host/files/shell_folders.h"
#include "support/cp936.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tree.h"

namespace {

const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The user's AppData shell folder moved to another path while it lives.
class MovedAppData {
 public:
  MovedAppData() {
    saved_ = RegOpenKeyExA(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_) ==
                 ERROR_SUCCESS &&
             RegQueryValueExA(key_, "AppData", nullptr, &type_, reinterpret_cast<BYTE*>(value_), &size_) ==
                 ERROR_SUCCESS;
  }
  ~MovedAppData() {
    if (saved_) RegSetValueExA(key_, "AppData", 0, type_, reinterpret_cast<BYTE*>(value_), size_);
    if (key_) RegCloseKey(key_);
  }
  bool MoveTo(const std::string& path) {
    return saved_ && RegSetValueExA(key_, "AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                    static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS;
  }

 private:
  HKEY key_ = nullptr;
  bool saved_ = false;
  DWORD type_ = 0;
  char value_[1024] = {};
  DWORD size_ = sizeof value_;
};

struct FolderCase {
  const char* name;
  std::string setting;   // relative to the scratch folder
  std::string expected;  // relative to the scratch folder; "" for an empty text
};

void ExpectFolder(const ScratchFolder& scratch, int kind, const FolderCase& c) {
  Text folder = GetSpecialFolder(kind);
  EXPECT_EQ(c.expected.empty() ? "" : scratch / c.expected, folder.Str()) << c.name;
}

TEST(GetSpecialFolder, AppDataEndsWithOneBackslash) {
  const std::string x = CharWithTrailBackslash();
  ASSERT_EQ(2u, x.size());
  ScratchFolder scratch;
  ASSERT_TRUE(BuildTree(scratch.Path(), {"app\\", x + "\\"}));
  const FolderCase cases[] = {
      {"a folder", "app", "app\\"},
      {"a folder given with its backslash", "app\\", "app\\"},
      {"a name ending with a trail byte 0x5C", x, x + "\\"},
      {"a missing folder is not made", "missing", ""},
  };
  MovedAppData appData;
  for (const FolderCase& c : cases) {
    ASSERT_TRUE(appData.MoveTo(scratch / c.setting));
    ExpectFolder(scratch, kFolderAppData, c);
  }
  EXPECT_FALSE(Exists(scratch / "missing"));
}

TEST(GetSpecialFolder, TempEndsWithOneBackslash) {
  const std::string x = CharWithTrailBackslash();
  ASSERT_EQ(2u, x.size());
  ScratchFolder scratch;
  const FolderCase cases[] = {
      {"a folder", "tmp", "tmp\\"},
      {"a folder given with its backslash", "tmp\\", "tmp\\"},
      {"a name ending with a trail byte 0x5C", x, x + "\\"},
  };
  char saved[MAX_PATH + 1] = {};
  DWORD savedLength = GetEnvironmentVariableA("TMP", saved, sizeof saved);
  for (const FolderCase& c : cases) {
    SetEnvironmentVariableA("TMP", (scratch / c.setting).c_str());
    ExpectFolder(scratch, kFolderTemp, c);
  }
  SetEnvironmentVariableA("TMP", savedLength ? saved : nullptr);
}

// The user's local application data, where the restorers live: a folder
// that exists, ending with one backslash, apart from the roaming one.
TEST(GetSpecialFolder, LocalAppDataIsTheUsersOwnAndNotTheRoamingOne) {
  Text local = GetSpecialFolder(kFolderLocalAppData);
  ASSERT_FALSE(local.IsEmpty());
  std::string path = local.Str();
  EXPECT_EQ(path.back(), '\\');
  EXPECT_NE(path.substr(path.size() - 2), "\\\\");
  EXPECT_TRUE(IsFolder(path.substr(0, path.size() - 1))) << path;
  EXPECT_NE(path, std::string(GetSpecialFolder(kFolderAppData).Str()));
}

TEST(GetSpecialFolder, OtherKindsAreEmpty) {
  for (int kind : {-1, 0, 1, 5, 7, 9, 10, 12, 26, 27, 35, 0x7FFFFFFF}) {
    Text folder = GetSpecialFolder(kind);
    EXPECT_TRUE(folder.IsEmpty()) << kind << ": " << folder.Str();
  }
}

}  // namespace
