// Folders held open so that nothing can move them while a program works in
// them. Each is opened as itself (never through a link), without sharing
// deletion: as long as the handle is open Windows refuses to rename or
// delete the folder, for every program, and so every path through the
// held folders keeps naming what was checked.
#pragma once
#include <windows.h>

#include "host/text/text.h"

// The steps of holding and reading folders, as a table so that the order of
// holding, checking and letting go can be seen by a test. Paths and names
// are in UTF-16 and long (never 8.3) form, as the final paths are.
struct FolderHoldSteps {
  // Opens the folder itself (a link as the link) with the given sharing,
  // for reading its attributes and security; INVALID_HANDLE_VALUE on failure.
  HANDLE (*open)(const wchar_t* path, DWORD share);
  // Whether the opened entry is a folder and no reparse point, and is the
  // entry `name` of the opened `parent` (null for a root) rather than a
  // link that Windows followed (Unix links under Wine).
  bool (*isItself)(HANDLE folder, HANDLE parent, const wchar_t* name);
  // The folder's owner and DACL (free with LocalFree); null when unreadable.
  PSECURITY_DESCRIPTOR (*security)(HANDLE folder);
  void (*close)(HANDLE folder);
};
const FolderHoldSteps& SystemFolderHoldSteps();

// The sharing of a held folder: reading and writing, never deletion.
constexpr DWORD kHeldFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Why a path was not held.
enum class HoldRefusal {
  kNone,
  kNetwork,   // not on a drive of this computer (a UNC path or a network drive)
  kLink,      // a level is a link or junction, or not a folder
  kUnopened,  // a level could not be found or opened
};

// Every level of a drive path (D:\, D:\a, D:\a\b), held from the root down.
class HeldPath {
 public:
  explicit HeldPath(const FolderHoldSteps& steps = SystemFolderHoldSteps()) : steps_(steps) {}
  ~HeldPath() { Release(); }
  HeldPath(const HeldPath&) = delete;
  HeldPath& operator=(const HeldPath&) = delete;

  // Holds every level of `path`, which must begin with the letter of a local
  // drive, in its long form: a level carried in its 8.3 name (as a name
  // that code page 936 lacks is) is held and checked by its long name. True
  // when each one is held and is itself (isItself above). On false nothing
  // stays held, and Refusal() says why.
  bool Hold(TextRef path);
  HoldRefusal Refusal() const { return refusal_; }
  int Count() const { return count_; }
  HANDLE Level(int i) const { return levels_[i]; }
  void Release();

  static constexpr int kMaxLevels = 40;

 private:
  const FolderHoldSteps& steps_;
  HANDLE levels_[kMaxLevels];
  int count_ = 0;
  HoldRefusal refusal_ = HoldRefusal::kNone;
};

// Asked about every folder that HoldFolderItself holds, once it is found to
// be itself; a folder it refuses is not held. `path` is as it was given.
// The elevated copy judges each folder below its target so; without a judge
// (the default) every folder is accepted.
using FolderJudge = bool (*)(HANDLE folder, TextRef path);
void SetFolderJudge(FolderJudge judge);

// One folder held as above, by its long name; INVALID_HANDLE_VALUE when it
// cannot be opened, is not itself (a reparse point, or a link that Windows
// followed) or is refused by the judge.
// Close it with CloseHandle.
HANDLE HoldFolderItself(TextRef path);
