// Real folders and files for the host service tests, and the few Unix-side
// operations that Wine offers no Windows call for (symbolic links, drive
// letters). Paths are Windows paths in code page 936.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A fresh, empty folder for one test under the build folder, named after the
// running test. It is removed with everything in it when the object goes,
// links included and never followed.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + "\" + relative
  std::string operator/(const std::string& relative) const;

 private:
  std::string path_;
};

// Polls `done` every 10 ms until it holds or timeoutMs has passed.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);

bool Exists(const std::string& path);
bool MakeFolder(const std::string& path);
// Creates or replaces the file with exactly these bytes.
bool MakeFile(const std::string& path, const std::string& bytes, bool readOnly = false);
// The file's bytes; *found tells whether it could be read at all.
std::string ReadWholeFile(const std::string& path, bool* found = nullptr);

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

// The Unix path (UTF-8) of an existing Windows path, empty when Wine cannot
// say (no Wine, or the path's folder does not exist).
std::string UnixPath(const std::string& windowsPath);
// Starts a Unix program under Wine. Wine neither waits for it nor reports its
// exit code, so callers poll for its effect.
bool StartUnixProgram(const std::vector<std::string>& utf8Arguments);
// `link` (which must not exist) becomes a Unix symbolic link to `target`
// (which must exist); waits until Wine sees it.
bool MakeUnixSymlink(const std::string& target, const std::string& link);

// A drive letter that Wine maps to `folder` for as long as the object lives
// (a link in the prefix's dosdevices folder). Letter() is 0 when none could
// be made.
class MappedDrive {
 public:
  explicit MappedDrive(const std::string& folder);
  ~MappedDrive();
  MappedDrive(const MappedDrive&) = delete;
  MappedDrive& operator=(const MappedDrive&) = delete;
  char Letter() const { return letter_; }

 private:
  char letter_ = 0;
  std::string unixLink_;
};

std::wstring WideFrom936(const std::string& text);
std::string To936(const std::wstring& text);
