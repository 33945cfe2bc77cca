#include "scenario.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace e2e {

// Brings the scheme's files to the form that tests compare with the window: the name without its
// line ends, the description with CRLF between lines and without its last line end.
Scheme LoadScheme(const std::string& folder) {
  const std::string dir = GetPaths().root + "/variants/" + folder;
  Scheme scheme;
  scheme.folder = folder;
  scheme.name = ReadFile(dir + "/scheme.txt");
  while (!scheme.name.empty() && (scheme.name.back() == '\n' || scheme.name.back() == '\r')) {
    scheme.name.pop_back();
  }
  std::string text = ReadFile(dir + "/description.txt");
  // CRLF goes to LF first, so that the later step back cannot double a carriage return:
  // "a\r\nb\r\n" becomes "a\nb\n", then "a\nb", then "a\r\nb".
  text = std::regex_replace(text, std::regex("\r\n"), "\n");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  scheme.description = std::regex_replace(text, std::regex("\n"), "\r\n");
  return scheme;
}

std::string InstallerPath(const std::string& folder) {
  return GetPaths().dist + "/" + folder + "-installer.exe";
}

// Returns once the ready file exists, the process has ended or the time is up. Nothing is reported
// here, so callers check Running() before they rely on the player.
Player::Player(const std::string& folder, const std::string& imageName,
               const std::vector<std::string>& args, const std::string& build,
               const std::string& windowsFolder)
    : folder_(folder) {
  MakeDirs(folder);
  std::string exe = folder + "/" + imageName;
  CopyFile(GetPaths().helpers + "/" + build, exe);
  std::string ready = folder + "/.ready";
  // A ready file left by an earlier player in this folder would end the wait below at once.
  RemoveTree(ready);
  std::vector<std::string> all = {"--title", "foobar2000", "--ready", WindowsPath(ready)};
  all.insert(all.end(), args.begin(), args.end());
  process_ = std::make_unique<WineProcess>(
      windowsFolder.empty() ? exe : windowsFolder + "\\" + imageName, all);
  WaitUntil([&] { return PathExists(ready) || !process_->Running(); }, StartTimeoutMs());
}

std::vector<Record> PlayerProcesses() { return Probe({"processes", "foobar2000.exe"}); }

std::vector<Record> PlayersFrom(const std::string& unixExe) {
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string path = lower(WindowsPath(unixExe));
  // A player started through another drive (U:\player) names the file by
  // that drive's path: the same file all the same.
  struct stat wanted;
  // When the file cannot be read, wanted stays unset; known keeps sameFile from looking at it, and
  // the path alone decides.
  const bool known = stat(unixExe.c_str(), &wanted) == 0;
  auto sameFile = [&](const std::string& windowsPath) {
    struct stat st;
    return known && stat(UnixPath(windowsPath).c_str(), &st) == 0 && st.st_dev == wanted.st_dev &&
           st.st_ino == wanted.st_ino;
  };
  std::vector<Record> found;
  for (const Record& r : PlayerProcesses()) {
    if (lower(r.at("path")) == path || sameFile(r.at("path"))) found.push_back(r);
  }
  return found;
}

void EndEveryPlayer() { UncheckedProbeText({"processes", "foobar2000.exe", "--end"}); }

namespace {
// Targets other than x86_64 get four times as long: 120 s instead of 30 s to start, 80 s instead
// of 20 s to exit.
int EmulatedFactor() { return GetPaths().target == "x86_64" ? 1 : 4; }
}  // namespace

int StartTimeoutMs() { return 30000 * EmulatedFactor(); }
int ExitTimeoutMs() { return 20000 * EmulatedFactor(); }

std::string OkButtonText() { return GetPaths().codePage == 936 ? "确定" : "OK"; }

std::string PerUserFolder() { return GetPaths().appData + "/foobar2000"; }

InstallerRun::InstallerRun(const std::string& folder) : process_(InstallerPath(folder)) {}

// The ExePath tag only picks this constructor: both take one string, here a full path instead of a
// scheme's folder name.
InstallerRun::InstallerRun(ExePath, const std::string& exe) : process_(exe) {}

std::unique_ptr<InstallerRun> InstallerRun::OfTestScheme(const std::string& folder) {
  std::string exe = GetPaths().testDist + "/" + folder + "-installer.exe";
  return std::unique_ptr<InstallerRun>(new InstallerRun(ExePath{}, exe));
}

std::unique_ptr<InstallerRun> InstallerRun::OfPath(const std::string& exe) {
  return std::unique_ptr<InstallerRun>(new InstallerRun(ExePath{}, exe));
}

// Looks the window up again by its handle and returns the new record, leaving window_ as it was.
// The record is empty when the window is gone.
Record InstallerRun::Refresh() {
  for (const Record& r : Probe({"windows", "--all"})) {
    if (r.at("hwnd") == Hwnd()) return r;
  }
  return Record();
}

// A control's rect is relative to the client area, whose screen origin comes from window_. With
// client 100,50 and rect 10,20,90,44 the centre is 100+50, 50+32, that is 150,82.
std::optional<Point> InstallerRun::CentreOf(int controlId) {
  int clientX = 0, clientY = 0;
  std::sscanf(window_.at("client").c_str(), "%d,%d", &clientX, &clientY);
  for (const Record& child : Probe({"children", Hwnd()})) {
    if (std::atoi(child.at("id").c_str()) != controlId) continue;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::sscanf(child.at("rect").c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom);
    return Point{clientX + (left + right) / 2, clientY + (top + bottom) / 2};
  }
  return std::nullopt;
}

void InstallerRun::Click(int controlId, int clicks) {
  if (std::optional<Point> centre = CentreOf(controlId)) ClickAt(centre->x, centre->y, clicks);
}

// Answers boxes one at a time until ended() holds with none open, none comes in time, or maxBoxes
// are answered. An empty pid accepts a box of any process. onBox runs before OK is pressed, so it
// can still examine the open box.
std::vector<Record> AnswerBoxesOf(const std::string& pid, const std::function<bool()>& ended,
                                  int maxBoxes, const std::function<void(const Record&)>& onBox) {
  std::vector<Record> seen;
  while (static_cast<int>(seen.size()) < maxBoxes) {
    std::optional<Record> box;
    bool came = WaitUntil(
        [&] {
          for (const Record& r : MessageBoxes()) {
            // A box whose record has no text yet is passed over and looked at again on the next
            // poll.
            if (r.count("text") && (pid.empty() || r.at("pid") == pid)) {
              box = r;
              return true;
            }
          }
          return ended();
        },
        StartTimeoutMs(), 150);
    // The wait also succeeds when the program has ended without a box, so both are tested.
    if (!came || !box) break;
    seen.push_back(*box);
    if (onBox) onBox(*box);
    PressOk(*box);
    std::string closed = box->at("hwnd");
    // The next round must not find the same box still closing and count it twice.
    WaitUntil(
        [&] {
          for (const Record& r : MessageBoxes()) {
            if (r.at("hwnd") == closed) return false;
          }
          return true;
        },
        StartTimeoutMs(), 100);
  }
  return seen;
}

std::vector<Record> AnswerMessageBoxes(InstallerRun& run, int maxBoxes,
                                       const std::function<void(const Record&)>& onBox) {
  // A player's own box, shown while the installer waits for it, is not one.
  const Record& window = run.Window();
  const std::string pid = window.count("pid") ? window.at("pid") : "";
  int answered = 0;
  // Once a window or a box has been seen, the program did start, and its exit is the end. Before
  // that, EndedForGood decides.
  auto ended = [&] { return answered > 0 || !window.empty() ? !run.Running() : run.EndedForGood(); };
  auto answer = [&](const Record& box) {
    ++answered;
    if (onBox) onBox(box);
  };
  return AnswerBoxesOf(pid, ended, maxBoxes, answer);
}

// Keys are the probe's relative paths with backslashes, such as sub\b.txt; only the path used for
// reading gets slashes.
TreeState ReadTree(const std::string& unixFolder) {
  TreeState tree;
  int result = 0;
  std::vector<Record> entries = Records(ProbeText({"tree", WindowsPath(unixFolder)}, &result));
  // A folder that could not be listed in full must not read as fewer files.
  EXPECT_EQ(result, 0) << "the probe could not list " << unixFolder;
  for (const Record& r : entries) {
    EntryState state;
    state.attrs = r.at("attrs");
    state.size = r.at("size");
    state.written = r.at("written");
    std::string unixPath = unixFolder + "/" + r.at("path");
    std::replace(unixPath.begin(), unixPath.end(), '\\', '/');
    // 0x10 is FILE_ATTRIBUTE_DIRECTORY: a folder has no bytes to read.
    if (!(std::strtoul(state.attrs.c_str(), nullptr, 0) & 0x10)) state.bytes = ReadFile(unixPath);
    tree[r.at("path")] = state;
  }
  return tree;
}

// Each wait ends with a window, the process's end or the timeout. Without a window the loop goes
// round again only if StartAgainIfWineDidNotRunIt started the program anew.
bool InstallerRun::WaitForWindow() {
  bool shown = false;
  do {
    shown = WaitUntil(
        [&] {
          std::vector<Record> windows = VisibleWindows(kInstallerClass);
          if (windows.empty()) return !process_.Running();
          window_ = windows[0];
          return true;
        },
        StartTimeoutMs(), 150);
  } while (window_.empty() && StartAgainIfWineDidNotRunIt());
  // shown is also true when the process ended, so window_ must be filled as well.
  if (shown && !window_.empty()) return true;
  std::fprintf(stderr, "the installer's window did not show; the installer: %s\n",
               process_.Ending().c_str());
  return false;
}

Record InstallerRun::Focus() {
  std::vector<Record> focus = Probe({"focus", Hwnd()});
  return focus.empty() ? Record() : focus[0];
}

int InstallerRun::FocusedId() {
  Record focus = Focus();
  return focus.count("focusid") ? std::atoi(focus["focusid"].c_str()) : 0;
}

// Key presses go to the active window, so call this before them; --sync waits until the activation
// has happened. Of several matching windows the first is taken, and with none nothing is done.
void InstallerRun::Activate() {
  std::string out;
  RunCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(process_.Pid())}, &out);
  std::string id = out.substr(0, out.find('\n'));
  if (!id.empty()) RunCommand({"xdotool", "windowactivate", "--sync", id});
}

}  // namespace e2e
