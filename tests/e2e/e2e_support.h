// What the end-to-end tests use to act as a user: start Windows programs under
// Wine, press keys with xdotool, read windows with probe.exe, and look at
// the files that Wine keeps under the prefix.
#pragma once
#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// One line of probe output: its key=value fields, texts unescaped (UTF-8).
using Record = std::map<std::string, std::string>;

// What the suite runs, chosen by the driver's --target= (default x86_64):
//   x86_64  the 64-bit twins (dist/x64) with 64-bit helpers under wine64
//   i686    the shipped 32-bit installers (dist) with 32-bit helpers, in a
//           32-bit prefix of their own, under 32-bit Wine with the CPU emulated
//   wow64   the shipped 32-bit installers with 64-bit helpers (player and
//           probe) in the 64-bit prefix, as on 64-bit Windows
//   x86_64-en, x86_64-ja, wow64-en, i686-en  as without the suffix, every Wine
//           process in an English (ANSI code page 1252) or Japanese (932)
//           Unix locale
// Selects the target and points WINEPREFIX and DISPLAY at its session. 0 when
// ready; 77 (a skipped test to ctest) when scripts/test.sh did not start that
// target's session; 2 for an unknown target.
int SelectTarget(const std::string& target);

struct Paths {
  std::string target;     // x86_64, i686 or wow64
  int codePage = 936;     // Wine's ANSI code page: 936, or 1252 or 932
  std::string root;       // the source tree
  std::string dist;       // the installers under test: <dist>/<name>-installer.exe
  std::string testDist;   // the tests' own schemes: <testDist>/damaged-installer.exe
  std::string helpers;    // probe.exe, fakeplayer.exe
  std::string loader;     // the Wine loader that starts the programs
  std::string prefix;     // WINEPREFIX
  std::string appData;    // the Wine user's application-data folder
  std::string temp;       // the Wine user's temporary folder
  std::string scratch;    // a folder of this test run (inside drive_c)
};
const Paths& GetPaths();

// A Windows program started under Wine. Killed if still running when the
// object goes.
class WineProcess {
 public:
  WineProcess(const std::string& exe, const std::vector<std::string>& args = {});
  // A command line as it stands, not through Wine: the harness's own tests.
  explicit WineProcess(const std::vector<std::string>& argv);
  ~WineProcess();
  WineProcess(const WineProcess&) = delete;
  WineProcess& operator=(const WineProcess&) = delete;
  // The exit code (0 to 255 as Linux reports it), or nothing on time-out.
  std::optional<int> WaitExit(int timeoutMs);
  bool Running();
  void Kill();
  pid_t Pid() const { return pid_; }
  // How the program ended ("status N" or "signal N"), or "running"; and
  // what Wine wrote on its standard error: the only trace of a program that
  // ends before it shows anything.
  std::string Ending();
  // A program that ended with status 1 and wrote nothing, not even on
  // stderr, never reached its own code: Wine now and then fails a start so
  // (docs/wine-host-services.md). Such an end is noted in the run's list of
  // restarts and the program is started again, up to three starts in all;
  // true when it was. Only for programs that never end with status 1
  // themselves (the installers end with 0, or 255 when their window fails).
  bool StartAgainIfWineDidNotRunIt(const std::string& what);

 private:
  void Start();
  std::vector<std::string> argv_;
  int starts_ = 0;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int rawStatus_ = 0;
  std::string errorFile_;
};

// Adds a line to the list of starts that Wine did not carry into the
// program, which scripts/test.sh prints after ctest's summary.
void NoteWineRestart(const std::string& note);

// The command line that runs a Windows program in the target's prefix.
std::vector<std::string> WineCommand(const std::string& exe, const std::vector<std::string>& args);
// Runs a command to its end; returns its exit status and standard output.
int RunCommand(const std::vector<std::string>& argv, std::string* out = nullptr, int stderrFd = -1);
// Runs probe.exe with the arguments; its records, or its output as printed
// (without its closing line), and its exit code in `result`. A probe that
// did not run to its end fails the test.
std::vector<Record> Probe(const std::vector<std::string>& args);
std::string ProbeText(const std::vector<std::string>& args, int* result = nullptr);
// What ProbeText does with the command line `argv` of a probe (named
// `command` in messages).
std::string CheckedProbeOutput(const std::vector<std::string>& argv, const std::string& command,
                               int* result);
// A probe that answers one query after another (`probe serve`), so that a
// query costs no start of a Wine program: under qemu a start costs about
// half a second of a core, and the tests' waits ask every 100-200 ms.
// ProbeText sends it every query; the probe answers those that change
// nothing and says "served=0" of the others, which then get a probe of
// their own.
class ServedProbe {
 public:
  explicit ServedProbe(const std::vector<std::string>& argv);
  ~ServedProbe();
  ServedProbe(const ServedProbe&) = delete;
  ServedProbe& operator=(const ServedProbe&) = delete;
  // The answer to `args` as printed, its closing line included; nothing
  // when the server ended before the answer was whole.
  std::optional<std::string> Ask(const std::vector<std::string>& args);
  bool Running();
  pid_t Pid() const { return pid_; }
  // What it wrote on standard error, and how it ended.
  std::string Ending();

 private:
  pid_t pid_ = -1;
  int requests_ = -1;
  int answers_ = -1;
  std::optional<int> status_;
  std::string errorFile_;
};
// The process id of the probe that serves this program's queries, -1 when
// none runs.
pid_t ServedProbePid();
// Ends the served probe: what a Wine program reads once, at its start (the
// DPI, the user's environment and folders in the registry), has changed, and
// the next query gets a probe started since. A change of this program's own
// environment is seen at the next query without it.
void ForgetServedProbe();
// Runs Wine's reg with the arguments in the target's prefix (without root's
// file-access override); its exit code, and its output in `out`. A change
// ("add", "delete", "import") ends the served probe.
int Reg(const std::vector<std::string>& args, std::string* out = nullptr);
// The probe's output as printed, nothing checked: for reports made while a
// failure is being recorded, when no other failure may be raised.
std::string UncheckedProbeText(const std::vector<std::string>& args);
// The records of a probe's output, one a line.
std::vector<Record> Records(const std::string& out);
// Polls until the predicate holds or the time is up; the last answer.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int stepMs = 100);

// Keys as a user presses them, to the focused X window (xdotool key syntax).
void PressKeys(const std::string& keys);
// clicks: 2 is a double click.
void ClickAt(int x, int y, int clicks = 1);

// Visible top-level windows of a class (Win32 class name).
std::vector<Record> VisibleWindows(const std::string& className);
// Waits for a visible top-level window of the class; its record.
std::optional<Record> WaitForWindow(const std::string& className, int timeoutMs);
// Message boxes on screen, oldest first as the system lists them.
std::vector<Record> MessageBoxes();
std::optional<Record> WaitForMessageBox(int timeoutMs);
// Closes a message box with its OK button.
void PressOk(const Record& box);

// Files under the prefix.
bool PathExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
void RemoveTree(const std::string& path);
void MakeDirs(const std::string& path);
void CopyFile(const std::string& from, const std::string& to);
// Names in a folder (UTF-8, as Wine stores them), sorted; "." entries excluded.
std::vector<std::string> ListFolder(const std::string& path);

// The Unix path of a Windows path inside the prefix (C:\... or Z:\..., or
// another drive through the prefix's link to its folder).
std::string UnixPath(const std::string& windowsPath);
// The Windows path of a Unix path (Z: maps the Unix root).
std::string WindowsPath(const std::string& unixPath);

}  // namespace e2e
