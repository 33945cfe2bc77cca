#include "unit/host/scratch.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "test_paths.h"

namespace {

constexpr DWORD kUnixTimeoutMs = 10000;
const char kScratchRoot[] = FB2K_BINARY_DIR "\\host-scratch";

std::wstring WideFromUtf8(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  if (n) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

// The name of the running test, usable as a file name.
std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// rm -rf of a folder under the scratch root only: it never follows links,
// and it removes the links that Wine itself cannot remove.
bool RemoveScratch(const std::string& path) {
  if (!Exists(path)) return true;
  std::string unix = UnixPath(path);
  if (unix.empty() || unix[0] != '/' || unix.find("/host-scratch/") == std::string::npos) return false;
  if (!StartUnixProgram({"/bin/rm", "-rf", unix})) return false;
  return WaitUntil([&] { return !Exists(path); }, kUnixTimeoutMs);
}

void AppendTree(const std::string& root, const std::string& relative, std::vector<std::string>* out) {
  std::string folder = relative.empty() ? root : root + "\\" + relative;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = relative.empty() ? name : relative + "\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      out->push_back(path + "->");
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out->push_back(path + "\\");
      AppendTree(root, path, out);
    } else {
      out->push_back(path);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

std::wstring WideFrom936(const std::string& text) {
  int n = MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  if (n) MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string To936(const std::wstring& text) {
  int n = WideCharToMultiByte(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(n, '\0');
  if (n) {
    WideCharToMultiByte(936, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  }
  return out;
}

ScratchFolder::ScratchFolder() : path_(std::string(kScratchRoot) + "\\" + TestName()) {
  CreateDirectoryA(kScratchRoot, nullptr);
  EXPECT_TRUE(RemoveScratch(path_)) << "a leftover " << path_ << " could not be removed";
  EXPECT_TRUE(CreateDirectoryA(path_.c_str(), nullptr)) << path_ << ": " << GetLastError();
}

ScratchFolder::~ScratchFolder() {
  EXPECT_TRUE(RemoveScratch(path_)) << path_ << " could not be removed";
}

std::string ScratchFolder::operator/(const std::string& relative) const {
  return path_ + "\\" + relative;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool MakeFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool MakeFile(const std::string& path, const std::string& bytes, bool readOnly) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  CloseHandle(file);
  if (ok && readOnly) ok = SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
  return ok;
}

std::string ReadWholeFile(const std::string& path, bool* found) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (found) *found = file != INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

bool BuildTree(const std::string& root, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    size_t arrow = entry.find("->");
    bool ok;
    if (arrow != std::string::npos) {
      ok = MakeUnixSymlink(root + "\\" + entry.substr(arrow + 2), root + "\\" + entry.substr(0, arrow));
    } else if (!entry.empty() && entry.back() == '\\') {
      ok = MakeFolder(root + "\\" + entry.substr(0, entry.size() - 1));
    } else if (!entry.empty() && entry.back() == '!') {
      std::string name = entry.substr(0, entry.size() - 1);
      ok = MakeFile(root + "\\" + name, name, true);
    } else {
      ok = MakeFile(root + "\\" + entry, entry);
    }
    EXPECT_TRUE(ok) << "cannot make " << entry << " under " << root << ": " << GetLastError();
    if (!ok) return false;
  }
  return true;
}

std::vector<std::string> ListTree(const std::string& root) {
  std::vector<std::string> out;
  AppendTree(root, "", &out);
  std::sort(out.begin(), out.end());
  return out;
}

std::string UnixPath(const std::string& windowsPath) {
  using GetUnixFileName = char*(CDECL*)(const WCHAR*);
  auto convert = reinterpret_cast<GetUnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return std::string();
  char* unix = convert(WideFrom936(windowsPath).c_str());
  if (!unix) return std::string();
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

bool StartUnixProgram(const std::vector<std::string>& utf8Arguments) {
  std::wstring commandLine;
  for (const std::string& argument : utf8Arguments) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += L'"' + WideFromUtf8(argument) + L'"';
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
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
  std::string unixFolder = slash == std::string::npos ? std::string() : UnixPath(link.substr(0, slash));
  if (unixTarget.empty() || unixFolder.empty() || Exists(link)) return false;
  std::wstring name = WideFrom936(link.substr(slash + 1));
  int n = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string utf8Name(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), &utf8Name[0], n, nullptr,
                      nullptr);
  if (!StartUnixProgram({"/bin/ln", "-s", unixTarget, unixFolder + "/" + utf8Name})) return false;
  return WaitUntil([&] { return Exists(link); }, kUnixTimeoutMs);
}

MappedDrive::MappedDrive(const std::string& folder) {
  // wine_get_unix_file_name("C:\") names <prefix>/dosdevices/c:/
  std::string drives = UnixPath("C:\\");
  const std::string tail = "/c:/";
  if (drives.size() <= tail.size() || drives.compare(drives.size() - tail.size(), tail.size(), tail) != 0) {
    return;
  }
  drives.resize(drives.size() - tail.size() + 1);
  std::string unixFolder = UnixPath(folder);
  if (unixFolder.empty()) return;
  for (char letter = 'Q'; letter <= 'Y'; ++letter) {
    std::string root = std::string(1, letter) + ":\\";
    if (Exists(root)) continue;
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
  StartUnixProgram({"/bin/rm", "-f", unixLink_});
  EXPECT_TRUE(WaitUntil([&] { return !Exists(root); }, kUnixTimeoutMs)) << "drive " << root << " stays";
}
