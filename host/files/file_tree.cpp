#include "host/files/file_tree.h"

#include <windows.h>

#include "host/files/entry_identity.h"
#include "host/files/file_calls.h"
#include "host/files/held_folders.h"
#include "host/files/links.h"
#include "host/files/path_levels.h"
#include "host/process/process_list.h"
#include "host/text/wide_text.h"

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// C: or C:\, also behind spaces: a drive is never emptied, whatever its
// current folder.
bool IsDriveRoot(const char* path) {
  while (*path == ' ') ++path;
  return path[0] && path[1] == ':' && (path[2] == 0 || (path[2] == '\\' && path[3] == 0));
}

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Calls visit(path, entry, name) for each entry of the folder except . and
// .., where `name` is the entry's long name as the listing gave it in UTF-16
// (`path` carries it by its short name when code page 936 lacks it),
// leaving out entries that do not open as themselves (links Windows cannot
// open as links): nothing here may act through them. The folder is held as
// itself (and judged, host/files/held_folders.h) from before it is listed until
// the last visit has ended. Stops early when visit returns false. False
// when the folder cannot be held or listed, or not to its end, or a visit
// failed.
template <typename Visit>
bool ForEachEntry(const Text& folder, Visit visit) {
  HANDLE held = HoldFolderItself(folder);
  if (held == INVALID_HANDLE_VALUE) return false;
  wchar_t folderOpened[kMaxComparedName];
  int folderLength = FinalPathOf(held, folderOpened, kMaxComparedName);
  Text pattern = JoinText(folder, "\\*");
  WIN32_FIND_DATAA found = {};  // zeroed: see ListedAttributes
  WIN32_FIND_DATAW listed = {};
  HANDLE search = FindFirstFile936(pattern.Str(), &found, &listed);
  if (search == INVALID_HANDLE_VALUE) {
    CloseHandle(held);
    return false;
  }
  bool ok = true;
  do {
    if (IsDotOrDotDot(found.cFileName)) continue;
    Text path = JoinText(folder, "\\", found.cFileName);
    if (!OpensAsItself(folderOpened, folderLength, path.Str(), listed.cFileName)) continue;
    if (!visit(path, found, listed.cFileName)) {
      ok = false;
      break;
    }
  } while (FindNextFile936(search, &found, &listed));
  // A listing that ended before its last entry (a name too long for the
  // record) did not visit everything.
  if (ok && GetLastError() != ERROR_NO_MORE_FILES) ok = false;
  FindClose(search);
  CloseHandle(held);
  return ok;
}

// A folder that a copy writes into, made when the first entry arrives (and
// its parent first) and held as itself from then until the copy of its
// entries has ended. Entries are made by their long names, whatever code
// page 936 lacks of them.
class CopyTarget {
 public:
  // The folder at `path`, with the folders above it.
  explicit CopyTarget(Text path) : path_(static_cast<Text&&>(path)) {}
  // The entry `name` (a long name) of `parent`; `name` must last as long.
  CopyTarget(CopyTarget* parent, const wchar_t* name) : parent_(parent), name_(name) {}
  ~CopyTarget() {
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
  }
  CopyTarget(const CopyTarget&) = delete;
  CopyTarget& operator=(const CopyTarget&) = delete;

  bool Ensure() {
    if (held_ != INVALID_HANDLE_VALUE) return true;
    if (parent_) {
      if (!parent_->Ensure()) return false;
      WideString made;
      parent_->EntryPath(made, name_);
      if (!CreateDirectoryW(made.Str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
      }
      // Carried as every path from Windows is: by its short name where the
      // code page lacks its long one.
      path_ = PathFromWide(made.Str());
    } else if (!CreateDirectoryChain(ParentFolder(path_)) ||
               (!CreateDirectory936(path_.Str()) && GetLastError() != ERROR_ALREADY_EXISTS)) {
      return false;
    }
    held_ = path_.IsEmpty() ? INVALID_HANDLE_VALUE : HoldFolderItself(path_);
    return held_ != INVALID_HANDLE_VALUE;
  }
  // The path of its entry `name` (a long name), in UTF-16.
  void EntryPath(WideString& out, const wchar_t* name) const {
    out.AppendText(path_);
    out.Append(L"\\");
    out.Append(name);
  }

 private:
  CopyTarget* parent_ = nullptr;
  const wchar_t* name_ = nullptr;
  Text path_;
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

// A link is removed as itself, never through what it points to.
bool RemoveLink(const Text& path, DWORD attributes) {
  if (!IsLinkItself(path.Str())) return false;
  if (IsFolder(attributes) && RemoveDirectory936(path.Str())) return true;
  return DeleteFile936(path.Str()) != 0;
}

bool DeleteEntryEntirely(const Text& path, const EntryAttributes& entry) {
  DWORD attributes = entry.attributes;
  if (IsLinkEntry(entry)) return RemoveLink(path, attributes);
  SetFileAttributes936(path.Str(), FILE_ATTRIBUTE_NORMAL);
  if (IsFolder(attributes)) return DeleteTreeEntirely(path);
  return DeleteFile936(path.Str()) != 0;
}

// Never over an entry that is there, a link included.
bool CopyFileInto(const Text& source, CopyTarget& target, const wchar_t* name) {
  if (!target.Ensure()) return false;
  WideString to;
  target.EntryPath(to, name);
  return CopyFileW(WideText(source).Ptr(), to.Str(), TRUE) != 0;
}

// Copies a whole tree; links inside are not copied.
bool CopyTree(const Text& from, CopyTarget& to) {
  if (!to.Ensure()) return false;
  return ForEachEntry(from, [&](const Text& source, const WIN32_FIND_DATAA& entry,
                                const wchar_t* name) {
    if (IsLinkEntry(ListedAttributes(entry))) return true;
    if (IsFolder(entry.dwFileAttributes)) {
      CopyTarget folder(&to, name);
      return CopyTree(source, folder);
    }
    return CopyFileInto(source, to, name);
  });
}

bool CopyKeptEntriesInto(const Text& source, CopyTarget& target) {
  return ForEachEntry(source, [&](const Text& entryPath, const WIN32_FIND_DATAA& entry,
                                  const wchar_t* name) {
    DWORD attributes = entry.dwFileAttributes;
    if (IsLinkEntry(ListedAttributes(entry))) return true;
    // By the long name: a short one drops a leading dot.
    bool dotted = name[0] == L'.';
    if (IsFolder(attributes)) {
      CopyTarget folder(&target, name);
      return dotted ? CopyTree(entryPath, folder) : CopyKeptEntriesInto(entryPath, folder);
    }
    if (!dotted && !(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    return CopyFileInto(entryPath, target, name);
  });
}

}  // namespace

bool MoveEntry(TextRef from, TextRef to) {
  if (!from.p || !*from.p || !to.p || !*to.p) return false;
  return MoveFile936(from.p, to.p) != 0;
}

bool DeleteTreeEntirely(TextRef path) {
  if (!path.p || !*path.p || IsDriveRoot(path.p)) return false;
  Text folder(path.p);
  EntryAttributes itself = ReadEntryAttributes(folder.Str());
  if (itself.attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (IsLinkEntry(itself) || !IsFolder(itself.attributes)) return DeleteEntryEntirely(folder, itself);
  // Held as itself while it is emptied: nothing can put a link in its place
  // meanwhile. Removing the folder itself never follows a link.
  HANDLE held = HoldFolderItself(folder);
  if (held == INVALID_HANDLE_VALUE) return false;
  bool all = ForEachEntry(folder, [&](const Text& entryPath, const WIN32_FIND_DATAA& entry,
                                      const wchar_t*) {
    DeleteEntryEntirely(entryPath, ListedAttributes(entry));
    return true;
  });
  CloseHandle(held);
  SetFileAttributes936(folder.Str(), FILE_ATTRIBUTE_NORMAL);
  return RemoveDirectory936(folder.Str()) && all;
}

bool CopyKeptEntries(TextRef from, TextRef to) {
  CopyTarget target((Text(to.p)));
  return CopyKeptEntriesInto(Text(from.p), target);
}

bool HoldEachFolderOfTree(TextRef path) {
  return ForEachEntry(Text(path.p), [](const Text& entryPath, const WIN32_FIND_DATAA& entry,
                                       const wchar_t*) {
    if (IsLinkEntry(ListedAttributes(entry)) || !IsFolder(entry.dwFileAttributes)) return true;
    return HoldEachFolderOfTree(entryPath);
  });
}
