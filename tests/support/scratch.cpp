#include "support/scratch.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/unix.h"
#include "support/wait.h"
#include "test_paths.h"

namespace {

const char kScratchRoot[] = FB2K_BINARY_DIR "\\test-scratch";

// The paths of the folders alive in this process.
std::set<std::string>& LivePaths() {
  static std::set<std::string> paths;
  return paths;
}

// The name of the running test, usable as a file name ("none" outside a
// test, as in a helper program).
std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

std::string UnusedPath() {
  const std::string base = std::string(kScratchRoot) + "\\" + TestName();
  std::string path = base;
  for (int n = 2; LivePaths().count(path); ++n) path = base + "-" + std::to_string(n);
  return path;
}

// rm -rf of a folder under the scratch root only: it never follows links,
// and it removes the links that Wine itself cannot remove.
bool RemoveScratch(const std::string& path) {
  if (!Exists(path)) return true;
  std::string unix = UnixPath(path);
  if (unix.empty() || unix[0] != '/' || unix.find("/test-scratch/") == std::string::npos) return false;
  if (!StartUnixProgram({"/bin/rm", "-rf", unix})) return false;
  return WaitUntil([&] { return !Exists(path); }, kUnixTimeoutMs);
}

}  // namespace

ScratchFolder::ScratchFolder() : path_(UnusedPath()) {
  LivePaths().insert(path_);
  CreateDirectoryA(kScratchRoot, nullptr);
  EXPECT_TRUE(RemoveScratch(path_)) << "a leftover " << path_ << " could not be removed";
  EXPECT_TRUE(CreateDirectoryA(path_.c_str(), nullptr)) << path_ << ": " << GetLastError();
}

ScratchFolder::~ScratchFolder() {
  EXPECT_TRUE(RemoveScratch(path_)) << path_ << " could not be removed";
  LivePaths().erase(path_);
}

std::string ScratchFolder::operator/(const std::string& relative) const {
  return path_ + "\\" + relative;
}
