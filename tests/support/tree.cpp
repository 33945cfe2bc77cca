#include "support/tree.h"

#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/unix.h"

namespace {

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
