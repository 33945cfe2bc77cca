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
