#include "e2e_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "probe_fields.h"

namespace e2e {
namespace {

const char* const kWine64 = "/usr/lib/wine/wine64";
const char* const kWine32 = "/usr/lib/wine/wine";

// Written by SelectTarget and copied into the static Paths on the first GetPaths call; a later
// change would no longer reach the paths.
std::string selectedTarget = "x86_64";
int selectedCodePage = 936;

// An unset or empty variable ends the whole program with status 2, so callers use the value
// without checking it.
std::string Env(const char* name) {
  const char* value = getenv(name);
  if (!value || !*value) {
    fprintf(stderr, "e2e: %s is not set (run the suite through scripts/test.sh)\n", name);
    exit(2);
  }
  return value;
}

}  // namespace

// Wine processes run without root's file-access override, so that read-only
// files behave as on Windows.
std::vector<std::string> WineCommand(const std::string& exe, const std::vector<std::string>& args) {
  // setpriv replaces itself with the loader, so the process id that Spawn returns is the loader's
  // and a signal sent to it reaches Wine.
  std::vector<std::string> argv = {"setpriv", "--bounding-set=-dac_override,-dac_read_search",
                                   GetPaths().loader, exe};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

namespace {

// The argument list is made before the fork: tests start programs from more
// than one thread, and the child then calls nothing that may allocate.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd, int stderrFd = -1) {
  std::vector<char*> raw;
  for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
    dup2(stderrFd >= 0 ? stderrFd : null, 2);
    execvp(raw[0], raw.data());
    _exit(127);
  }
  return pid;
}

void SleepMs(int ms) {
  timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// The monotonic clock keeps the deadlines computed from it right when the system's time of day is
// changed.
long long NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

Record ParseRecord(const std::string& line) {
  Record record;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find('\t', start);
    if (end == std::string::npos) end = line.size();
    std::string field = line.substr(start, end - start);
    size_t eq = field.find('=');
    if (eq != std::string::npos) record[field.substr(0, eq)] = UnescapeField(field.substr(eq + 1));
    start = end + 1;
  }
  return record;
}

}  // namespace

int SelectTarget(const std::string& requested) {
  // x86_64-en, x86_64-ja, wow64-en, i686-en, i686-ja: as without the suffix, every Wine process
  // started with the Unix locale that makes Wine's ANSI code page 1252 or
  // 932 (docs/wine-code-pages.md).
  std::string target = requested;
  size_t dash = requested.find('-');
  if (dash != std::string::npos) {
    target = requested.substr(0, dash);
    std::string language = requested.substr(dash + 1);
    const char* locale = language == "en" ? "en_US.UTF-8" : language == "ja" ? "ja_JP.UTF-8" : nullptr;
    if ((target != "x86_64" && target != "wow64" && target != "i686") || !locale) {
      fprintf(stderr, "e2e: unknown target %s (x86_64-en, x86_64-ja, wow64-en, i686-en, i686-ja)\n",
              requested.c_str());
      return 2;
    }
    setenv("LC_ALL", locale, 1);
    setenv("LANG", locale, 1);
    selectedCodePage = language == "en" ? 1252 : 932;
  }
  if (target == "i686") {
    // scripts/test.sh names the 32-bit prefixes and their displays: the
    // first session's in FB2K_I686_PREFIX and FB2K_I686_DISPLAY, the
    // second's with the suffix _2. The test's FB2K_I686_SESSION (set by
    // tests/e2e/register.cmake) says which session is its own.
    const char* session = getenv("FB2K_I686_SESSION");
    const std::string suffix = session && strcmp(session, "2") == 0 ? "_2" : "";
    const std::string prefixName = "FB2K_I686_PREFIX" + suffix;
    const char* prefix = getenv(prefixName.c_str());
    const char* display = getenv(("FB2K_I686_DISPLAY" + suffix).c_str());
    if (!prefix || !*prefix || !display || !*display) {
      fprintf(stderr, "e2e: no 32-bit session runs (%s); not run\n", prefixName.c_str());
      return 77;
    }
    setenv("WINEPREFIX", prefix, 1);
    setenv("DISPLAY", display, 1);
    setenv("WINEARCH", "win32", 1);
  } else if (target != "x86_64" && target != "wow64") {
    fprintf(stderr, "e2e: unknown target %s (x86_64, i686, wow64)\n", target.c_str());
    return 2;
  } else {
    // The 64-bit prefix is WINEPREFIX on DISPLAY; the second one, which
    // the test's FB2K_X64_SESSION=2 names (tests/e2e/register.cmake), is
    // scripts/test.sh's FB2K_X64_PREFIX_2 on FB2K_X64_DISPLAY_2.
    const char* session = getenv("FB2K_X64_SESSION");
    if (session && strcmp(session, "2") == 0) {
      const char* prefix = getenv("FB2K_X64_PREFIX_2");
      const char* display = getenv("FB2K_X64_DISPLAY_2");
      if (!prefix || !*prefix || !display || !*display) {
        // scripts/test.sh always starts it: its absence is a fault, not a skip.
        fprintf(stderr, "e2e: no second 64-bit session runs (FB2K_X64_PREFIX_2)\n");
        return 1;
      }
      setenv("WINEPREFIX", prefix, 1);
      setenv("DISPLAY", display, 1);
    }
    // The wow64 target needs the prefix's 32-bit half, which scripts/test.sh
    // gives both 64-bit prefixes with the 32-bit side.
    const char* wow64 = getenv("FB2K_WOW64");
    if (target == "wow64" && (!wow64 || strcmp(wow64, "1") != 0)) {
      fprintf(stderr, "e2e: the 64-bit prefix has no 32-bit half (FB2K_WOW64); not run\n");
      return 77;
    }
  }
  selectedTarget = target;
  return 0;
}

// Works in two steps: the first call builds the paths from the environment, then asks the probe
// for the per-user folders. Those two stay empty if the probe gives no record.
const Paths& GetPaths() {
  static Paths paths = [] {
    Paths p;
    p.target = selectedTarget;
    p.codePage = selectedCodePage;
    // On wow64 the two differ: the installers come from the 32-bit folders, while the helpers and
    // the loader are the 64-bit ones. On i686 both are 32-bit, on x86_64 both are 64-bit.
    const bool installers32 = p.target != "x86_64";
    const bool helpers32 = p.target == "i686";
    p.root = Env("FB2K_ROOT");
    const std::string build = Env("FB2K_BUILD");
    p.dist = Env("FB2K_DIST") + (installers32 ? "" : "/x64");
    p.testDist = build + (installers32 ? "/i686" : "/x86_64") + "/tests/dist";
    p.helpers = build + (helpers32 ? "/i686" : "/x86_64") + "/tests/helpers";
    // wine64 hands a 32-bit program to the 32-bit loader itself.
    p.loader = helpers32 ? kWine32 : kWine64;
    p.prefix = Env("WINEPREFIX");
    p.scratch = p.prefix + "/drive_c/e2e";
    return p;
  }();
  static bool foldersKnown = false;
  if (!foldersKnown) {
    // Set before the probe runs, because Probe itself calls GetPaths: set afterwards, the calls
    // would recurse without end. For the same reason the probe is not part of the static's
    // initializer, which must not be entered again while it runs.
    foldersKnown = true;
    std::vector<Record> folders = Probe({"folders"});
    if (!folders.empty()) {
      paths.appData = UnixPath(folders[0]["appdata"]);
      paths.temp = UnixPath(folders[0]["temp"]);
    }
  }
  return paths;
}

// Standard error goes to a file of its own, not to the test's: a Wine
// program may start the prefix's desktop process, which would then hold the
// test's output open for good.
WineProcess::WineProcess(const std::string& exe, const std::vector<std::string>& args)
    : WineProcess(WineCommand(exe, args)) {}

WineProcess::WineProcess(const std::vector<std::string>& argv) : argv_(argv) {
  char name[] = "/tmp/fb2k-wine-stderr.XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) {
    // Only the name is kept; Start opens the file anew each time. Without a file the name stays
    // empty and standard error goes to /dev/null.
    errorFile_ = name;
    close(fd);
  }
  Start();
}

void WineProcess::Start() {
  ++starts_;
  status_.reset();
  rawStatus_ = 0;
  // Truncating drops what an earlier start wrote, so StartAgainIfWineDidNotRunIt and Ending see
  // the output of the latest start only.
  int fd = errorFile_.empty() ? -1 : open(errorFile_.c_str(), O_WRONLY | O_TRUNC);
  pid_ = Spawn(argv_, -1, fd);
  if (fd >= 0) close(fd);
}

bool WineProcess::StartAgainIfWineDidNotRunIt(const std::string& what) {
  // Running() comes first because it collects the exit status that the next test reads. An empty
  // status_ also compares unequal to 1, so a program that has no exit status is not started again.
  // Counting the first, there are at most three starts.
  if (Running() || status_ != 1 || starts_ >= 3) return false;
  if (!errorFile_.empty() && !ReadFile(errorFile_).empty()) return false;
  NoteWineRestart("e2e: " + what + ": start " + std::to_string(starts_) +
                  " of 3 ended with status 1 and no output");
  Start();
  return true;
}

WineProcess::~WineProcess() {
  Kill();
  if (!errorFile_.empty()) unlink(errorFile_.c_str());
}

// Polls without blocking and, once the child has ended, stores its status; a stored status stops
// further waits on an id the system may have given to another process. An exit code is kept as it
// is, a signal becomes 128 plus its number: SIGKILL (9) gives 137.
bool WineProcess::Running() {
  // A failed fork leaves -1 here, and waitpid(-1) would collect the status of some other child.
  if (status_ || pid_ <= 0) return false;
  int raw = 0;
  pid_t done = waitpid(pid_, &raw, WNOHANG);
  if (done == pid_) {
    rawStatus_ = raw;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
  }
  return true;
}

std::string WineProcess::Ending() {
  std::string how = "running";
  if (!Running() && status_) {
    // Asks the raw status, since in status_ a program that exited with 137 looks the same as one
    // ended by signal 9.
    how = WIFSIGNALED(rawStatus_) ? "signal " + std::to_string(WTERMSIG(rawStatus_))
                                  : "status " + std::to_string(*status_);
  }
  std::string said = errorFile_.empty() ? "" : ReadFile(errorFile_);
  return how + (said.empty() ? ", nothing on stderr" : ", stderr:\n" + said);
}

// Empty when the time runs out, with the program left running; also empty, at once, when the
// program could not be forked.
std::optional<int> WineProcess::WaitExit(int timeoutMs) {
  long long end = NowMs() + timeoutMs;
  while (Running()) {
    if (NowMs() > end) return std::nullopt;
    SleepMs(20);
  }
  return status_;
}

void WineProcess::Kill() {
  if (Running()) {
    kill(pid_, SIGKILL);
    // Collects the ended child, which would otherwise remain as a zombie, and records its status.
    WaitExit(10000);
  }
}

// Returns the exit status, or -1 when the pipe could not be made or a signal ended the command.
// The text in out is replaced, not extended.
int RunCommand(const std::vector<std::string>& argv, std::string* out, int stderrFd) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = Spawn(argv, pipeFds[1], stderrFd);
  // While the parent held its own copy of the write end, read would not report end of file.
  close(pipeFds[1]);
  // Reads until the command has ended and its output is drained, not until
  // end of file: a Wine program that starts the prefix's desktop process
  // (explorer.exe) hands it the pipe, which then stays open for good.
  std::string text;
  char buffer[4096];
  int raw = 0;
  bool ended = false;
  for (;;) {
    pollfd ready = {pipeFds[0], POLLIN, 0};
    // Waits up to 50 ms for output while the command runs; once it has ended, only takes what is
    // already in the pipe.
    int polled = poll(&ready, 1, ended ? 0 : 50);
    if (polled > 0) {
      ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n > 0) {
        text.append(buffer, buffer + n);
        continue;
      }
      if (n == 0) break;
    }
    if (ended) break;
    // Does not leave the loop yet: the command may have written between the poll and its exit, so
    // one more round drains the pipe.
    ended = waitpid(pid, &raw, WNOHANG) == pid;
  }
  close(pipeFds[0]);
  // End of file can come before the exit, when the command closes its output early. If ended is
  // set, the status has already been collected.
  if (!ended) waitpid(pid, &raw, 0);
  if (out) *out = text;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

namespace {

// Takes the probe's closing line "probe-end\tresult=N" off `out`; false
// when there is none.
bool TakeProbeEnd(std::string& out, int* result) {
  size_t end = out.find_last_not_of("\r\n");
  if (end == std::string::npos) return false;
  size_t start = out.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  Record last = ParseRecord(out.substr(start, end + 1 - start));
  // Only a last line that starts with the marker and has a result counts, so output cut off before
  // that is refused and left unchanged. From "a=1\nprobe-end\tresult=0\n" the text "a=1\n" remains
  // and result becomes 0.
  if (out.compare(start, 10, "probe-end\t") != 0 || !last.count("result")) return false;
  if (result) *result = std::atoi(last["result"].c_str());
  out.erase(start);
  return true;
}

}  // namespace

void NoteWineRestart(const std::string& note) {
  std::fprintf(stderr, "%s\n", note.c_str());
  const char* build = getenv("FB2K_BUILD");
  // The log is optional, so a missing variable just skips it; Env would end the program here.
  if (!build || !*build) return;
  char when[32];
  time_t now = time(nullptr);
  strftime(when, sizeof when, "%F %T", localtime(&now));
  std::ofstream log(std::string(build) + "/wine-run-restarts.log", std::ios::app);
  log << when << " " << note << "\n";
}

namespace {

std::vector<std::string> ProbeCommand(const std::vector<std::string>& args) {
  return WineCommand(GetPaths().helpers + "/probe.exe", args);
}

}  // namespace

ServedProbe::ServedProbe(const std::vector<std::string>& argv) {
  // A server that has gone must not take the program with it.
  signal(SIGPIPE, SIG_IGN);
  char name[] = "/tmp/fb2k-probe-serve-stderr.XXXXXX";
  int errorFd = mkstemp(name);
  if (errorFd >= 0) errorFile_ = name;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  // Made before the fork, as in Spawn.
  std::vector<char*> raw;
  for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (errorFd >= 0) dup2(errorFd, 2);
    execvp(raw[0], raw.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (errorFd >= 0) close(errorFd);
  requests_ = in[1];
  answers_ = out[0];
}

ServedProbe::~ServedProbe() {
  // The end of its input ends it; one that does not end is ended.
  if (requests_ >= 0) close(requests_);
  long long end = NowMs() + 5000;
  while (Running() && NowMs() < end) SleepMs(20);
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (answers_ >= 0) close(answers_);
  if (!errorFile_.empty()) unlink(errorFile_.c_str());
}

bool ServedProbe::Running() {
  if (status_ || pid_ <= 0) return false;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) {
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
  }
  return true;
}

std::string ServedProbe::Ending() {
  std::string how = Running() ? "running" : status_ ? "status " + std::to_string(*status_) : "not started";
  std::string said = errorFile_.empty() ? "" : ReadFile(errorFile_);
  return how + (said.empty() ? ", nothing on stderr" : ", stderr:\n" + said);
}

std::optional<std::string> ServedProbe::Ask(const std::vector<std::string>& args) {
  if (requests_ < 0 || !Running()) return std::nullopt;
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += '\t';
    line += EscapeField(arg);
  }
  line += '\n';
  for (size_t sent = 0; sent < line.size();) {
    ssize_t n = write(requests_, line.data() + sent, line.size() - sent);
    if (n <= 0) return std::nullopt;
    sent += static_cast<size_t>(n);
  }
  // Read until the closing line is whole. Not until the end of the output:
  // a desktop process that a Wine program started holds the pipe as well
  // (RunCommand), so the server's end is told by its process.
  std::string answer;
  char buffer[4096];
  for (;;) {
    size_t closing = answer.compare(0, 10, "probe-end\t") == 0 ? 0 : answer.find("\nprobe-end\t");
    if (closing != std::string::npos && answer.find('\n', closing + 1) != std::string::npos) {
      return answer;
    }
    pollfd ready = {answers_, POLLIN, 0};
    if (poll(&ready, 1, 50) > 0) {
      ssize_t n = read(answers_, buffer, sizeof buffer);
      if (n > 0) {
        answer.append(buffer, buffer + n);
        continue;
      }
      if (n == 0) return std::nullopt;
    }
    if (!Running()) return std::nullopt;
  }
}

namespace {

// The served probe of this program, started at its first query, again after
// it was forgotten, and again after an end (up to three ends in all); its
// end goes with the program. Tests ask from more than one thread: one query
// at a time.
struct TheServed {
  std::mutex lock;
  std::unique_ptr<ServedProbe> probe;
  std::string environment;  // this program's, when the probe started
  int ends = 0;
};

TheServed& Served() {
  static TheServed served;
  return served;
}

std::string EnvironmentNow() {
  std::string all;
  for (char** entry = environ; *entry; ++entry) (all += *entry) += '\n';
  return all;
}

std::optional<std::string> AskServedProbe(const std::vector<std::string>& args,
                                          const std::string& command) {
  TheServed& the = Served();
  std::lock_guard<std::mutex> hold(the.lock);
  std::unique_ptr<ServedProbe>& served = the.probe;
  std::string environment = EnvironmentNow();
  if (served && environment != the.environment) served.reset();
  if (!served || !served->Running()) {
    if (the.ends >= 3) return std::nullopt;
    served = std::make_unique<ServedProbe>(ProbeCommand({"serve"}));
    the.environment = environment;
  }
  std::optional<std::string> answer = served->Ask(args);
  if (!answer) {
    NoteWineRestart("e2e: the served probe ended before it answered " + command + " (" +
                    served->Ending() + "); asked of a probe of its own");
    served.reset();
    ++the.ends;
  }
  return answer;
}

// Whether the closing line says that the served probe does not serve the
// query.
bool NotServed(const std::string& out) {
  size_t closing = out.rfind("probe-end\t");
  return closing != std::string::npos && out.find("\tserved=0", closing) != std::string::npos;
}

}  // namespace

pid_t ServedProbePid() {
  TheServed& the = Served();
  std::lock_guard<std::mutex> hold(the.lock);
  return the.probe && the.probe->Running() ? the.probe->Pid() : -1;
}

void ForgetServedProbe() {
  TheServed& the = Served();
  std::lock_guard<std::mutex> hold(the.lock);
  the.probe.reset();
}

int Reg(const std::vector<std::string>& args, std::string* out) {
  int status = RunCommand(WineCommand("reg", args), out);
  if (args.empty() || args[0] != "query") ForgetServedProbe();
  return status;
}

std::string UncheckedProbeText(const std::vector<std::string>& args) {
  std::string out;
  RunCommand(ProbeCommand(args), &out);
  return out;
}

// A probe that wrote nothing at all never reached its main(): Wine failed
// to start it, as it now and then fails to start a test program (see
// tests/wine-run.sh); it is started again, up to three times in all. Any
// other probe that did not reach its closing line fails the test, since its
// answer is not whole: an empty answer would read as "no such window" or
// "an empty folder".
//
// A query that changes nothing is answered by the served probe; one that it
// does not answer whole (it ended) is asked again of a probe of its own.
std::string ProbeText(const std::vector<std::string>& args, int* result) {
  std::string command = "probe";
  for (const std::string& arg : args) command += " " + arg;
  if (std::optional<std::string> served = AskServedProbe(args, command)) {
    // A message box's icon is read from the screen, and a served probe asks
    // so soon that the box's first frame may not be there yet: the box that
    // stood at the same place before was read instead (twice in 553 tests).
    // An answer with a box is asked again of a probe started for it, whose
    // start gives the box the time that every query gave it before.
    const bool box = served->find("class=#32770") != std::string::npos;
    if (!NotServed(*served) && !box && TakeProbeEnd(*served, result)) return *served;
  }
  return CheckedProbeOutput(ProbeCommand(args), command, result);
}

std::string CheckedProbeOutput(const std::vector<std::string>& argv, const std::string& command,
                               int* result) {
  for (int attempt = 1;; ++attempt) {
    char name[] = "/tmp/fb2k-probe-stderr.XXXXXX";
    int fd = mkstemp(name);
    std::string out;
    // Standard error is caught apart from the answer, since a start counts as silent only if both
    // are empty.
    int status = RunCommand(argv, &out, fd);
    std::string said;
    if (fd >= 0) {
      close(fd);
      said = ReadFile(name);
      unlink(name);
    }
    // The closing line decides, not the exit status.
    if (TakeProbeEnd(out, result)) return out;
    std::string how = status < 0 ? "a signal" : "status " + std::to_string(status);
    // Attempts 1 and 2 may be repeated; the third falls through to the failure.
    if (out.empty() && said.empty() && attempt < 3) {
      NoteWineRestart("e2e: " + command + ": start " + std::to_string(attempt) +
                       " of 3 ended with " + how + " and no output");
      continue;
    }
    // ADD_FAILURE does not stop the test: the caller goes on with the partial output and a result
    // of -1.
    ADD_FAILURE() << command << " did not run to its end: " << how << "\noutput: " << out
                  << "\nstderr: " << said;
    if (result) *result = -1;
    return out;
  }
}

std::vector<Record> Probe(const std::vector<std::string>& args) { return Records(ProbeText(args)); }

std::vector<Record> Records(const std::string& out) {
  std::vector<Record> records;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // The carriage return of a Windows line end would otherwise become part of the last field's
    // value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) records.push_back(ParseRecord(line));
  }
  return records;
}

// The condition is tested before the deadline, so it runs at least once, even with a timeout of 0,
// and once more after the last sleep. The wait can therefore exceed the timeout by a step and the
// time done() takes.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int stepMs) {
  long long end = NowMs() + timeoutMs;
  for (;;) {
    if (done()) return true;
    if (NowMs() > end) return false;
    SleepMs(stepMs);
  }
}

void PressKeys(const std::string& keys) {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
  std::vector<std::string> names;
  std::istringstream split(keys);
  std::string key;
  while (split >> key) names.push_back(key);
  argv.insert(argv.end(), names.begin(), names.end());
  if (RunCommand(argv) != 0) {
    // The key destroyed its window before its release arrived; without an
    // explicit release the X server keeps it held.
    std::vector<std::string> up = {"xdotool", "keyup"};
    // xdotool keyup gets each key of a chord by itself: shift+Tab releases shift and then Tab.
    for (const std::string& name : names) {
      std::istringstream parts(name);
      std::string part;
      while (std::getline(parts, part, '+')) up.push_back(part);
    }
    RunCommand(up);
  }
  SleepMs(150);
}

void ClickAt(int x, int y, int clicks) {
  // xdotool's --sync waits for the pointer to move, and gives up only after
  // about 15 s when it is there already (an earlier test's click on the same
  // button of a window in the same place leaves it so).
  std::string at;
  RunCommand({"xdotool", "getmouselocation"}, &at);
  int nowX = -1, nowY = -1;
  std::sscanf(at.c_str(), "x:%d y:%d", &nowX, &nowY);
  if (nowX != x || nowY != y) {
    RunCommand({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
  }
  RunCommand({"xdotool", "click", "--repeat", std::to_string(clicks), "--delay", "80", "1"});
}

std::vector<Record> VisibleWindows(const std::string& className) {
  std::vector<Record> found;
  for (const Record& r : Probe({"windows"})) {
    // find rather than at(), which would throw for a record without a class.
    auto it = r.find("class");
    if (it != r.end() && it->second == className) found.push_back(r);
  }
  return found;
}

// With several matching windows the first one the probe lists is returned; empty after the
// timeout. Each step starts a probe process, hence the longer pause between them.
std::optional<Record> WaitForWindow(const std::string& className, int timeoutMs) {
  std::optional<Record> found;
  WaitUntil(
      [&] {
        std::vector<Record> windows = VisibleWindows(className);
        if (windows.empty()) return false;
        found = windows[0];
        return true;
      },
      timeoutMs, 150);
  return found;
}

// #32770 is the window class of Windows dialogs in general, so any other visible dialog of that
// class is counted as well.
std::vector<Record> MessageBoxes() { return VisibleWindows("#32770"); }

std::optional<Record> WaitForMessageBox(int timeoutMs) { return WaitForWindow("#32770", timeoutMs); }

void PressOk(const Record& box) { Probe({"press", box.at("hwnd")}); }

// lstat looks at a link itself, so a link whose target is gone still exists here and RemoveTree
// removes it.
bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A file that cannot be opened reads as empty; callers that must tell the two apart need
// PathExists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RemoveTree(const std::string& path) {
  if (!PathExists(path)) return;
  // Without write permission on a folder, rm cannot remove the entries in it.
  RunCommand({"chmod", "-R", "u+w", path});
  RunCommand({"rm", "-rf", path});
}

void MakeDirs(const std::string& path) { RunCommand({"mkdir", "-p", path}); }

void CopyFile(const std::string& from, const std::string& to) {
  RunCommand({"cp", "-f", from, to});
}

// Sorted by bytes, because readdir promises no order. A folder that cannot be opened gives an
// empty list, just like an empty one.
std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string UnixPath(const std::string& windowsPath) {
  if (windowsPath.size() < 2 || windowsPath[1] != ':') return windowsPath;
  char drive = static_cast<char>(tolower(static_cast<unsigned char>(windowsPath[0])));
  std::string rest = windowsPath.substr(2);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
  if (drive == 'z') return rest.empty() ? "/" : rest;
  if (drive == 'c') return GetPaths().prefix + "/drive_c" + rest;
  // Any other drive is the prefix's link to its folder (U:\ for a
  // removable drive that a test connects).
  return GetPaths().prefix + "/dosdevices/" + drive + ":" + rest;
}

// Expects an absolute path: drive_c/e2e/a.txt under the prefix becomes C:\e2e\a.txt, and a path
// elsewhere goes through Z:, so /tmp/x becomes Z:\tmp\x.
std::string WindowsPath(const std::string& unixPath) {
  std::string drive_c = GetPaths().prefix + "/drive_c";
  std::string out;
  if (unixPath.compare(0, drive_c.size(), drive_c) == 0) {
    out = "C:" + unixPath.substr(drive_c.size());
  } else {
    out = "Z:" + unixPath;
  }
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

}  // namespace e2e
