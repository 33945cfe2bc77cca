// A fresh, empty folder for one test, under the build folder and named after
// the running test, so that what a failed test leaves is easy to find and is
// cleared by its next run.
#pragma once
#include <string>

// Removed with everything in it when the object goes: read-only files and
// links included, links never followed. A second folder alive in the same
// test gets "-2" after the name, and so on.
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
