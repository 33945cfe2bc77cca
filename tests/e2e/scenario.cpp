#include "scenario.h"

#include <cstdlib>
#include <regex>

namespace e2e {

Scheme LoadScheme(const std::string& folder) {
  const std::string dir = GetPaths().root + "/variants/" + folder;
  Scheme scheme;
  scheme.folder = folder;
  scheme.name = ReadFile(dir + "/scheme.txt");
  while (!scheme.name.empty() && (scheme.name.back() == '\n' || scheme.name.back() == '\r')) {
    scheme.name.pop_back();
  }
  std::string text = ReadFile(dir + "/description.txt");
  text = std::regex_replace(text, std::regex("\r\n"), "\n");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  scheme.description = std::regex_replace(text, std::regex("\n"), "\r\n");
  return scheme;
}

std::string InstallerPath(const std::string& folder) {
  return GetPaths().dist + "/" + folder + "-installer.exe";
}

Player::Player(const std::string& folder, const std::string& imageName,
               const std::vector<std::string>& args)
    : folder_(folder) {
  MakeDirs(folder);
  std::string exe = folder + "/" + imageName;
  CopyFile(GetPaths().helpers + "/fakeplayer.exe", exe);
  std::string ready = folder + "/.ready";
  RemoveTree(ready);
  std::vector<std::string> all = {"--title", "foobar2000", "--ready", WindowsPath(ready)};
  all.insert(all.end(), args.begin(), args.end());
  process_ = std::make_unique<WineProcess>(exe, all);
  WaitUntil([&] { return PathExists(ready) || !process_->Running(); }, kStartTimeoutMs);
}

std::string PerUserFolder() { return GetPaths().appData + "/foobar2000"; }

InstallerRun::InstallerRun(const std::string& folder) : process_(InstallerPath(folder)) {}

bool InstallerRun::WaitForWindow() {
  bool shown = WaitUntil(
      [&] {
        std::vector<Record> windows = VisibleWindows(kInstallerClass);
        if (windows.empty()) return !process_.Running();
        window_ = windows[0];
        return true;
      },
      kStartTimeoutMs, 150);
  return shown && !window_.empty();
}

Record InstallerRun::Focus() {
  std::vector<Record> focus = Probe({"focus", Hwnd()});
  return focus.empty() ? Record() : focus[0];
}

int InstallerRun::FocusedId() {
  Record focus = Focus();
  return focus.count("focusid") ? std::atoi(focus["focusid"].c_str()) : 0;
}

void InstallerRun::Activate() {
  std::string out;
  RunCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(process_.Pid())}, &out);
  std::string id = out.substr(0, out.find('\n'));
  if (!id.empty()) RunCommand({"xdotool", "windowactivate", "--sync", id});
}

}  // namespace e2e
