/*
 * Reaches the Unix side of Wine by converting paths with UnixPath and running small programs such
 * as ln and rm. StartUnixProgram reports only that a program was started, so the callers that make
 * something poll with WaitUntil until Windows calls see the result. MappedDrive and MappedServer
 * place links in the folder that DosDevicesFolder finds, and record a link only once it works.
 * Their destructors remove just a recorded link.
 */
#include "support/unix.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/wait.h"

namespace {

// The first call measures and the second fills. The length is passed explicitly, so no terminator
// is counted, and an empty text gives n = 0 and skips the second call.
std::wstring WideFrom(UINT codePage, const std::string& text) {
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  if (n) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string Utf8From(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(n, '\0');
  if (n) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  }
  return out;
}

}  // namespace

std::string UnixPath(const std::string& windowsPath) {
  using GetUnixFileName = char*(CDECL*)(const WCHAR*);
  // Looked up at run time because only Wine's kernel32 exports this function; on Windows the
  // pointer is null and the result is empty.
  auto convert = reinterpret_cast<GetUnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return std::string();
  char* unix = convert(WideFrom(936, windowsPath).c_str());
  if (!unix) return std::string();
  std::string out = unix;
  // Wine allocates the name on the process heap and leaves it to the caller to free, hence the
  // copy first.
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

bool StartUnixProgram(const std::vector<std::string>& utf8Arguments) {
  std::wstring commandLine;
  for (const std::string& argument : utf8Arguments) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += L'"' + WideFrom(CP_UTF8, argument) + L'"';
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it needs a modifiable buffer.
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  // Wine gives no handles for a Unix program; close any that a later
  // version might give.
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  return true;
}

bool MakeUnixSymlink(const std::string& target, const std::string& link) {
  std::string unixTarget = UnixPath(target);
  size_t slash = link.find_last_of('\\');
  // The link does not exist yet, so its folder is converted and the name added in UTF-8. A link
  // without a backslash gives an empty folder and is refused below, before slash + 1 is used.
  std::string unixFolder = slash == std::string::npos ? std::string() : UnixPath(link.substr(0, slash));
  // An existing link would also satisfy the wait below at once, whatever ln did.
  if (unixTarget.empty() || unixFolder.empty() || Exists(link)) return false;
  std::string utf8Name = Utf8From(WideFrom(936, link.substr(slash + 1)));
  if (!StartUnixProgram({"/bin/ln", "-s", unixTarget, unixFolder + "/" + utf8Name})) return false;
  return WaitUntil([&] { return Exists(link); }, kUnixTimeoutMs);
}

namespace {

// The Unix path of the prefix's dosdevices folder, with a trailing slash;
// empty outside Wine.
std::string DosDevicesFolder() {
  // wine_get_unix_file_name("C:\") names <prefix>/dosdevices/c:/
  std::string drives = UnixPath("C:\\");
  const std::string tail = "/c:/";
  if (drives.size() <= tail.size() || drives.compare(drives.size() - tail.size(), tail.size(), tail) != 0) {
    return std::string();
  }
  // Cuts "c:/" but keeps the slash before it: "/p/dosdevices/c:/" becomes "/p/dosdevices/".
  drives.resize(drives.size() - tail.size() + 1);
  return drives;
}

// The Windows path of a Unix path: Wine's drive Z: is the Unix root.
std::string OnDriveZ(const std::string& unixPath) {
  // "/tmp/x" becomes "Z:\tmp\x".
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

MappedDrive::MappedDrive(const std::string& folder) {
  std::string drives = DosDevicesFolder();
  if (drives.empty()) return;
  std::string unixFolder = UnixPath(folder);
  if (unixFolder.empty()) return;
  // Letters in use are skipped, and the first free one is the only one tried: if its link fails,
  // letter_ stays 0. Z is left out because it stands for the Unix root.
  for (char letter = 'Q'; letter <= 'Y'; ++letter) {
    std::string root = std::string(1, letter) + ":\\";
    if (Exists(root)) continue;
    // The links have lower-case names: 'Q' gives "q:".
    std::string link = drives + static_cast<char>(letter - 'A' + 'a') + ":";
    if (!StartUnixProgram({"/bin/ln", "-s", unixFolder, link})) return;
    if (WaitUntil([&] { return Exists(root); }, kUnixTimeoutMs)) {
      letter_ = letter;
      unixLink_ = link;
    }
    return;
  }
}

MappedDrive::~MappedDrive() {
  if (!letter_) return;
  std::string root = std::string(1, letter_) + ":\\";
  // rm takes away the link itself, not the folder it points at.
  StartUnixProgram({"/bin/rm", "-f", unixLink_});
  EXPECT_TRUE(WaitUntil([&] { return !Exists(root); }, kUnixTimeoutMs)) << "drive " << root << " stays";
}

// Wine maps \\server\share\x to <prefix>/dosdevices/unc/server/share/x.
MappedServer::MappedServer(const std::string& folder) {
  std::string servers = DosDevicesFolder();
  std::string unixFolder = UnixPath(folder);
  if (servers.empty() || unixFolder.empty()) return;
  servers += "unc";
  if (!StartUnixProgram({"/bin/mkdir", "-p", servers})) return;
  // mkdir runs on its own, so ln must not start before the folder is there.
  if (!WaitUntil([&] { return IsFolder(OnDriveZ(servers)); }, kUnixTimeoutMs)) return;
  // The process id keeps test processes that run at the same time from sharing a name.
  std::string name = "fb2k-server-" + std::to_string(GetCurrentProcessId());
  std::string link = servers + "/" + name;
  if (!StartUnixProgram({"/bin/ln", "-s", unixFolder, link})) return;
  if (WaitUntil([&] { return IsFolder("\\\\" + name + "\\"); }, kUnixTimeoutMs)) {
    name_ = name;
    unixLink_ = link;
  }
}

MappedServer::~MappedServer() {
  if (name_.empty()) return;
  // Only the link goes; the unc folder stays for later use.
  StartUnixProgram({"/bin/rm", "-f", unixLink_});
  EXPECT_TRUE(WaitUntil([&] { return !Exists("\\\\" + name_ + "\\"); }, kUnixTimeoutMs))
      << "server " << name_ << " stays";
}
