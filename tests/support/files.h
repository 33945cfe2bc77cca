// Files and folders for the tests, through the ANSI calls: paths are Windows
// paths in code page 936.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
bool MakeFolder(const std::string& path);
// Creates the folder and its missing parents; true when it is a folder
// afterwards. A trail byte 0x5C is not taken for a backslash.
bool EnsureFolder(const std::string& path);
// The path up to its last backslash (a trail byte 0x5C is none); empty when
// it has none.
std::string ParentFolder(const std::string& path);

// Creates or replaces the file with exactly these bytes.
bool MakeFile(const std::string& path, const std::string& bytes, bool readOnly = false);
// The file's bytes; *found tells whether it could be read at all.
std::string ReadWholeFile(const std::string& path, bool* found = nullptr);
// The same as unsigned bytes, for the readers of binary formats.
std::vector<uint8_t> ReadWholeFileBytes(const std::string& path);

// Names in a folder (without "." and ".."), sorted.
std::vector<std::string> ListFolder(const std::string& path);

// Removes a file or a folder with everything in it through Win32 calls
// alone, read-only files too: quick enough for the many removals of one run,
// but only for trees without links. It does not descend into a link to a
// folder, yet under Wine DeleteFileA on a link to a file deletes the target,
// and RemoveDirectoryA on a link to an empty folder removes that folder
// (docs/wine-host-services.md). A ScratchFolder's removal takes links safely.
void RemoveTree(const std::string& path);
