// Building blocks of the end-to-end scenarios: a stand-in player, the
// profile folders, an installer run, and the schemes' own texts.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "e2e_support.h"

namespace e2e {

constexpr char kInstallerClass[] = "Fb2kConfigInstaller";
constexpr char kPlayerClass[] = "Fb2kFakePlayer";
// How long to wait for a program to show something or to end. Every wait
// ends as soon as the program answers; these bound only a failing one. Where
// the installer runs emulated (i686, wow64) they are four times as long: the
// first 32-bit window of a cold prefix once took 37 s beside another test.
int StartTimeoutMs();
int ExitTimeoutMs();

// A scheme as its folder in variants/ describes it.
struct Scheme {
  std::string folder;       // brisko
  std::string name;         // Brisko
  std::string description;  // UTF-8, CR LF line breaks, as the window shows it
};
Scheme LoadScheme(const std::string& folder);
// The shipped schemes' folders, for the tests that run on each; the cases are
// named after the folders.
inline const char* const kSchemeFolders[] = {"brisko", "ostalu", "miravel", "tavisk"};
inline std::string FolderParamName(const testing::TestParamInfo<const char*>& info) {
  return info.param;
}
std::string InstallerPath(const std::string& folder);

// The stand-in player, started from <folder>/<imageName>: a copy of
// fakeplayer.exe, or of another build of it (fakeplayer-v1.exe and
// fakeplayer-v2.exe carry the version information of the player's series).
// `windowsFolder`, when given, is the folder as the player is started from
// (U:\player for a drive that leads to the folder); else the folder's own
// Windows path.
class Player {
 public:
  Player(const std::string& folder, const std::string& imageName = "foobar2000.exe",
         const std::vector<std::string>& args = {},
         const std::string& build = "fakeplayer.exe", const std::string& windowsFolder = "");
  bool Running() { return process_->Running(); }
  std::optional<int> WaitExit(int timeoutMs) { return process_->WaitExit(timeoutMs); }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::unique_ptr<WineProcess> process_;
};

// The processes of the player's image name (foobar2000.exe, in any case):
// pid=, ppid=, parent= (the parent's image name), path= (Windows path).
std::vector<Record> PlayerProcesses();
// Those that run from the executable at the Unix path, whatever the drive
// they were started through.
std::vector<Record> PlayersFrom(const std::string& unixExe);
// Ends every process of the player's image name: a player that an
// installer started again outlives the test's own ones.
void EndEveryPlayer();

// The label of a message box's OK button: the system's own, in its language
// (Wine's English one outside the Chinese locale, as on English and
// Japanese Windows).
std::string OkButtonText();

// The per-user folder foobar2000 (AppData\Roaming\foobar2000), Unix path.
std::string PerUserFolder();

struct Point {
  int x, y;
};

// One installer process and its main window.
class InstallerRun {
 public:
  explicit InstallerRun(const std::string& folder);
  // An installer of the tests' own schemes (<build>/<target>/tests/dist).
  static std::unique_ptr<InstallerRun> OfTestScheme(const std::string& folder);
  // The installer at a Unix path (one that a test wrote with the maker).
  static std::unique_ptr<InstallerRun> OfPath(const std::string& exe);
  // Waits for the visible main window; false when it does not come.
  bool WaitForWindow();
  const Record& Window() const { return window_; }
  std::string Hwnd() const { return window_.at("hwnd"); }
  Record Focus();
  // The control id that has the focus (0 when none of ours).
  int FocusedId();
  std::optional<int> WaitExit(int timeoutMs = ExitTimeoutMs()) { return process_.WaitExit(timeoutMs); }
  bool Running() { return process_.Running(); }
  // Starts the installer again when Wine ended its start before it ran
  // (WineProcess::StartAgainIfWineDidNotRunIt); only while nothing of it
  // has been seen.
  bool StartAgainIfWineDidNotRunIt() { return process_.StartAgainIfWineDidNotRunIt("the installer"); }
  // Ended, and not started again: for waits that have seen nothing of it.
  bool EndedForGood() { return !Running() && !StartAgainIfWineDidNotRunIt(); }
  // How it ended, and what it wrote on stderr (WineProcess::Ending).
  std::string Ending() { return process_.Ending(); }
  // Makes the window the X server's active one, so that keys reach it.
  void Activate();
  // Clicks a control of the window with the mouse, at its centre.
  void Click(int controlId, int clicks = 1);
  // The screen point at the centre of a control of the window.
  std::optional<Point> CentreOf(int controlId);
  // The window's top-level record now (empty when it is gone or hidden).
  Record Refresh();
  pid_t Pid() const { return process_.Pid(); }

 private:
  struct ExePath {};
  InstallerRun(ExePath, const std::string& exe);
  WineProcess process_;
  Record window_;
};

// The message boxes that a program shows one after another: each is read,
// then closed with OK, until the program ends or none comes for a while.
// Once the run's window was seen, only the boxes of its process count.
// onBox, when given, sees each box while it is still open.
std::vector<Record> AnswerMessageBoxes(InstallerRun& run, int maxBoxes = 4,
                                       const std::function<void(const Record&)>& onBox = {});
// The same for the boxes of the process `pid` (any process when empty),
// until `ended` says that their program is gone.
std::vector<Record> AnswerBoxesOf(const std::string& pid, const std::function<bool()>& ended,
                                  int maxBoxes, const std::function<void(const Record&)>& onBox);

// Every entry under a folder as Windows and the disk show it.
struct EntryState {
  std::string attrs;    // Win32 attributes, hex
  std::string size;
  std::string written;  // last-write time as stored
  std::string bytes;    // file content (empty for folders)
  bool operator==(const EntryState& o) const {
    return attrs == o.attrs && size == o.size && written == o.written && bytes == o.bytes;
  }
};
using TreeState = std::map<std::string, EntryState>;  // relative path (UTF-8, '\\')
TreeState ReadTree(const std::string& unixFolder);

// Control ids of the installer's window.
constexpr int kIdDescription = 101;
constexpr int kIdInstall = 102;
constexpr int kIdCancel = 103;

}  // namespace e2e
