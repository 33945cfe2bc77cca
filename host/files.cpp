#include "host/files.h"

#include <windows.h>

#include <new>

#include "host/memory.h"

namespace {

struct FolderEntry {
  Text path;
  bool isFolder;
  bool isLink;
};

// A growable list of the entries of one folder, kept until they are handled.
class EntryList {
 public:
  ~EntryList() {
    for (int i = 0; i < count_; ++i) entries_[i].~FolderEntry();
    FreeBlock(entries_);
  }
  void Add(Text path, bool isFolder, bool isLink) {
    if (count_ == capacity_) Grow();
    new (&entries_[count_++]) FolderEntry{static_cast<Text&&>(path), isFolder, isLink};
  }
  int Count() const { return count_; }
  const FolderEntry& operator[](int i) const { return entries_[i]; }

 private:
  void Grow() {
    int capacity = capacity_ ? capacity_ * 2 : 16;
    auto* grown = static_cast<FolderEntry*>(AllocBlock(sizeof(FolderEntry) * capacity));
    for (int i = 0; i < count_; ++i) {
      new (&grown[i]) FolderEntry{static_cast<Text&&>(entries_[i].path), entries_[i].isFolder,
                                  entries_[i].isLink};
      entries_[i].~FolderEntry();
    }
    FreeBlock(entries_);
    entries_ = grown;
    capacity_ = capacity;
  }
  FolderEntry* entries_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Under Wine a Unix symbolic link opens as what it points to, even with
// FILE_FLAG_OPEN_REPARSE_POINT, and deleting it deletes that instead: the
// file, or the folder once it is empty. A link to a file does not even show
// FILE_ATTRIBUTE_REPARSE_POINT. So nothing is removed unless a handle opened
// on it without following links is the entry itself.
HANDLE OpenEntryItself(const char* path) {
  return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The path Windows gives for what the handle opened; empty when it cannot say.
Text OpenedPath(HANDLE handle) {
  char buffer[1024];
  DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof buffer) return Text();
  return Text(buffer, length);
}

Text OpenedPath(const char* path) {
  HANDLE handle = OpenEntryItself(path);
  if (handle == INVALID_HANDLE_VALUE) return Text();
  Text opened = OpenedPath(handle);
  CloseHandle(handle);
  return opened;
}

// True when `path` ends with a backslash character, not a trail byte 0x5C.
bool EndsWithBackslash(const char* path) {
  bool last = false;
  for (int i = 0; path[i]; ++i) {
    last = path[i] == '\\';
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && path[i + 1]) ++i;
  }
  return last;
}

// Whether the entry `name` of a folder whose opened path is `folderOpened`
// opens as itself. A folder whose volume cannot name open handles leaves the
// decision to the attributes of the listing.
bool OpensAsItself(const Text& folderOpened, const char* path, const char* name) {
  if (folderOpened.IsEmpty()) return true;
  HANDLE handle = OpenEntryItself(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  Text opened = OpenedPath(handle);
  CloseHandle(handle);
  if (opened.IsEmpty()) return true;
  Text expected = EndsWithBackslash(folderOpened.Str()) ? JoinText(folderOpened, name)
                                                         : JoinText(folderOpened, "\\", name);
  return CompareText(opened, expected) == 0;
}

// The folder given is itself a link: true when the handle opened on it
// without following links is that link and not what it points to.
bool IsLinkItself(const char* path) {
  HANDLE handle = OpenEntryItself(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool itself = GetFileInformationByHandle(handle, &info) && IsLink(info.dwFileAttributes);
  CloseHandle(handle);
  return itself;
}

// A link is removed as itself: a link to a folder with RemoveDirectoryA, any
// other with DeleteFileA. What it points to is never touched.
bool RemoveLink(const char* path, bool isFolder) {
  if (isFolder && RemoveDirectoryA(path)) return true;
  return DeleteFileA(path) != 0;
}

void EmptyFolder(const Text& folder) {
  Text folderOpened = OpenedPath(folder.Str());
  // The whole listing comes first, so deletions do not disturb the walk.
  EntryList list;
  Text pattern = JoinText(folder, "\\*.*");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.Str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] == '.') continue;
      Text path = JoinText(folder, "\\", found.cFileName);
      if (!OpensAsItself(folderOpened, path.Str(), found.cFileName)) continue;
      list.Add(static_cast<Text&&>(path),
               (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
               (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  for (int i = 0; i < list.Count(); ++i) {
    const FolderEntry& entry = list[i];
    if (entry.isLink) {
      RemoveLink(entry.path.Str(), entry.isFolder);
    } else if (entry.isFolder) {
      EmptyFolder(entry.path);
      RemoveDirectoryA(entry.path.Str());
    } else {
      DeleteFileA(entry.path.Str());
    }
  }
}

}  // namespace

bool DeleteDirectory(TextRef path) {
  const char* p = path.p ? path.p : "";
  while (*p == ' ') ++p;
  if (!*p) return false;
  if (p[1] == ':' && (p[2] == 0 || (p[2] == '\\' && p[3] == 0))) return false;
  Text folder(p);
  DWORD attributes = GetFileAttributesA(folder.Str());
  if (IsLink(attributes)) {
    return IsLinkItself(folder.Str()) &&
           RemoveLink(folder.Str(), (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  }
  EmptyFolder(folder);
  return RemoveDirectoryA(folder.Str()) != 0;
}

bool DeleteFileAt(TextRef path) {
  if (!path.p || !*path.p) return false;
  return DeleteFileA(path.p) != 0;
}

bool WriteBytesToFile(TextRef path, std::initializer_list<ByteView> values) {
  if (!path.p || !*path.p) return false;
  HANDLE file = CreateFileA(path.p, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  for (const ByteView& value : values) {
    if (value.size == 0 || !value.data) continue;
    DWORD written = 0;
    if (!WriteFile(file, value.data, value.size, &written, nullptr) || written != value.size) {
      CloseHandle(file);
      return false;
    }
  }
  return CloseHandle(file) != 0;
}
