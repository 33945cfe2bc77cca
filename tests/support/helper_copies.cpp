/*
 * Puts helper programs into the scratch folder under chosen names and runs them there. StartPlayer
 * chains the steps: Place provides the image, Start launches it through processes_, and WaitUntil
 * polls for the ready file named on the player's command line.
 */
#include "support/helper_copies.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "test_paths.h"

std::string HelperCopies::Place(const char* helper, const std::string& relativePath) {
  std::string target = folder_ / relativePath;
  if (Exists(target)) return target;
  EXPECT_TRUE(EnsureFolder(ParentFolder(target))) << target;
  std::string source = std::string(FB2K_HELPERS_DIR) + "\\" + helper;
  // TRUE makes CopyFileA fail on an existing target rather than replace it.
  EXPECT_TRUE(CopyFileA(source.c_str(), target.c_str(), TRUE)) << target << ": " << GetLastError();
  return target;
}

HANDLE HelperCopies::Start(const std::string& exe, const std::string& arguments, DWORD* id) {
  HANDLE process = processes_.StartLine(exe, arguments, Folder().c_str(), id);
  if (!process) ADD_FAILURE() << "cannot start " << exe << ": error " << GetLastError();
  return process;
}

DWORD HelperCopies::StartPlayer(const std::string& relativePath, const std::string& arguments,
                                HANDLE* process, DWORD readyMs) {
  std::string exe = Place("fakeplayer.exe", relativePath);
  // The counter goes up before use: the first start waits for ready-1, the second for ready-2.
  // With a shared name, the file of the first start would end the second wait at once.
  std::string ready = folder_ / ("ready-" + std::to_string(++started_));
  DWORD id = 0;
  HANDLE started = Start(exe, arguments + " --ready \"" + ready + "\"", &id);
  if (process) *process = started;
  EXPECT_TRUE(WaitUntil([&] { return Exists(ready); }, readyMs)) << exe << " did not get ready";
  return id;
}
