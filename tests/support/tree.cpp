/*
 * Builds trees on disk from lists of relative paths and reads them back as sorted lists of the
 * same kind. BuildTree and ListTree work in code page 936 and know links; BuildWideTree and
 * ListWideTree use the wide calls and know only folders and files. Both builders go through the
 * entries in order and stop at the first failure, leaving what was made so far. The listers
 * collect entries by recursion and sort once at the end.
 */
#include "support/tree.h"

#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/unix.h"

namespace {

// Adds the entries below root\relative, parents before their content. `relative` grows with the
// depth: in folder "a" an entry "b" is listed as "a\b", and if it is a folder the next call
// searches root\a\b\*. A folder that cannot be searched adds nothing, so a missing root gives an
// empty list.
void AppendTree(const std::string& root, const std::string& relative, std::vector<std::string>* out) {
  std::string folder = relative.empty() ? root : root + "\\" + relative;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = relative.empty() ? name : relative + "\\" + name;
    // Tested before the folder attribute, because a link to a folder carries both; the other way
    // round the walk would enter the link and could run in circles.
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

// The length -1 converts the terminator as well, so `wide` can be read as a C string. A failed
// conversion, such as one that does not fit, gives an empty string.
std::wstring WideRoot(const std::string& root) {
  wchar_t wide[MAX_PATH * 2];
  int length = MultiByteToWideChar(936, 0, root.c_str(), -1, wide, MAX_PATH * 2);
  return length > 0 ? std::wstring(wide) : std::wstring();
}

// The wide counterpart of AppendTree, without a case for links, since wide trees are described
// without them.
void AppendWideTree(const std::wstring& root, const std::wstring& relative,
                    std::vector<std::wstring>* out) {
  std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out->push_back(path + L"\\");
      AppendWideTree(root, path, out);
    } else {
      out->push_back(path);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

std::string WideTreeContent(const std::wstring& relative) {
  // Large enough for a path of MAX_PATH units: a UTF-16 unit takes at most 3 bytes in UTF-8, and a
  // surrogate pair takes 4 for its two units.
  char utf8[MAX_PATH * 4];
  int length = WideCharToMultiByte(CP_UTF8, 0, relative.c_str(), -1, utf8, sizeof utf8, nullptr,
                                   nullptr);
  return length > 0 ? std::string(utf8) : std::string();
}

// CreateDirectoryW makes no parents, so L"a\\" must come before L"a\\b" in the list.
bool BuildWideTree(const std::string& root, const std::vector<std::wstring>& entries) {
  const std::wstring wideRoot = WideRoot(root);
  for (const std::wstring& entry : entries) {
    bool ok;
    if (!entry.empty() && entry.back() == L'\\') {
      ok = CreateDirectoryW((wideRoot + L"\\" + entry.substr(0, entry.size() - 1)).c_str(), nullptr);
    } else {
      bool readOnly = !entry.empty() && entry.back() == L'!';
      std::wstring name = readOnly ? entry.substr(0, entry.size() - 1) : entry;
      const std::wstring path = wideRoot + L"\\" + name;
      // CREATE_NEW fails on an existing file, so a name listed twice fails the build instead of
      // being overwritten.
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      ok = file != INVALID_HANDLE_VALUE;
      if (ok) {
        std::string content = WideTreeContent(name);
        DWORD written = 0;
        ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
             written == content.size();
        CloseHandle(file);
      }
      if (ok && readOnly) ok = SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
    }
    EXPECT_TRUE(ok) << "cannot make " << WideTreeContent(entry) << " under " << root << ": "
                    << GetLastError();
    if (!ok) return false;
  }
  return true;
}

std::string ReadWideTreeFile(const std::string& root, const std::wstring& relative) {
  HANDLE file = CreateFileW((WideRoot(root) + L"\\" + relative).c_str(), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A marker rather than an empty string, so that a missing file is not mistaken for an empty one.
  if (file == INVALID_HANDLE_VALUE) return "<unread>";
  std::string bytes;
  char buffer[4096];
  // A successful read of 0 bytes is the end of the file.
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

std::vector<std::wstring> ListWideTree(const std::string& root) {
  std::vector<std::wstring> out;
  AppendWideTree(WideRoot(root), L"", &out);
  // The search returns names in an order that depends on the file system; sorting makes lists
  // comparable.
  std::sort(out.begin(), out.end());
  return out;
}

bool BuildTree(const std::string& root, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    // The arrow is looked for first, so a link entry is never read as a folder or file. In "a->b"
    // it is found at 1: the link is "a" and the target starts at 1 + 2 = 3, "b". The target must
    // exist by then, so its entry belongs earlier in the list.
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
