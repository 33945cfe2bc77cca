// Copies of the helper programs (tests/helpers) under the image names a test
// needs, in a scratch folder of their own, and the processes started from
// them. The processes are ended, then the folder removed, when the object
// goes.
#pragma once
#include <windows.h>

#include <string>

#include "support/processes.h"
#include "support/scratch.h"
#include "support/wait.h"

class HelperCopies {
 public:
  const std::string& Folder() const { return folder_.Path(); }

  // Copies `helper` (a file of the helpers folder) to Folder()\relativePath,
  // making the folders on the way. An existing copy is kept: a running one
  // cannot be replaced, and a second start of the same name needs none.
  std::string Place(const char* helper, const std::string& relativePath);

  // Starts exe in Folder() with the rest of the command line as written;
  // fails the running test when it cannot. The process handle, and its id
  // in *id.
  HANDLE Start(const std::string& exe, const std::string& arguments, DWORD* id = nullptr);

  // Places fakeplayer.exe as relativePath, starts it with the arguments and
  // waits until its windows exist (its --ready file). Its process id, and
  // its handle in *process.
  DWORD StartPlayer(const std::string& relativePath, const std::string& arguments = "",
                    HANDLE* process = nullptr, DWORD readyMs = kHangGuardMs);

 private:
  // Declared first, so the processes end before their folder goes.
  ScratchFolder folder_;
  ChildProcesses processes_;
  // Each start gets a ready file of its own.
  int started_ = 0;
};
