// Trees of folders, files and links written as lists of relative paths, so
// that a table of cases can say what is there before and after.
#pragma once
#include <string>
#include <vector>

// Builds the tree that `entries` describe, in order, under `root`:
//   "a\"     a folder
//   "a"      a file whose content is its own relative path
//   "a!"     the same, read-only
//   "a->b"   a Unix symbolic link a that points at b (both under root)
// Fails the running test (and returns false) when an entry cannot be made.
bool BuildTree(const std::string& root, const std::vector<std::string>& entries);

// Everything under `root`, sorted, as relative paths: folders end with "\",
// links to folders (FILE_ATTRIBUTE_REPARSE_POINT) with "->" and are not
// entered. Wine lists a link to a file as a plain file and does not list a
// dangling link at all.
std::vector<std::string> ListTree(const std::string& root);

// The same in UTF-16, through the wide calls, for names that code page 936
// lacks: folders ("a\\") and files ("a", "a!" read-only) only, each file's
// content its relative path in UTF-8. `root` is a path in code page 936.
bool BuildWideTree(const std::string& root, const std::vector<std::wstring>& entries);
std::vector<std::wstring> ListWideTree(const std::string& root);
// The content that BuildWideTree gives the file `relative`, and the bytes
// of the file `relative` under `root`.
std::string WideTreeContent(const std::wstring& relative);
std::string ReadWideTreeFile(const std::string& root, const std::wstring& relative);
