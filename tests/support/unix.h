// The few Unix-side operations that Wine offers no Windows call for:
// symbolic links, drive letters, and removals that Wine cannot make itself.
// Paths are Windows paths in code page 936.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// How long a Unix program's effect is waited for.
constexpr DWORD kUnixTimeoutMs = 10000;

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

// A server name that Wine maps to `folder` for as long as the object lives (a
// link in the prefix's dosdevices\unc folder): \\<Name()>\x is folder\x.
// Name() is empty when none could be made.
class MappedServer {
 public:
  explicit MappedServer(const std::string& folder);
  ~MappedServer();
  MappedServer(const MappedServer&) = delete;
  MappedServer& operator=(const MappedServer&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::string unixLink_;
};
