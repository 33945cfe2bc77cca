#include "host/files.h"

#include <windows.h>

#include <new>

#include "host/entry_identity.h"
#include "host/file_calls.h"
#include "host/links.h"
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

// A link is removed as itself: a link to a folder with RemoveDirectory, any
// other with DeleteFile. What it points to is never touched.
bool RemoveLink(const char* path, bool isFolder) {
  if (isFolder && RemoveDirectory936(path)) return true;
  return DeleteFile936(path) != 0;
}

void EmptyFolder(const Text& folder) {
  Text folderOpened = OpenedPath(folder.Str());
  // The whole listing comes first, so deletions do not disturb the walk.
  EntryList list;
  Text pattern = JoinText(folder, "\\*.*");
  WIN32_FIND_DATAA found = {};  // zeroed: see ListedAttributes
  HANDLE search = FindFirstFile936(pattern.Str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] == '.') continue;
      Text path = JoinText(folder, "\\", found.cFileName);
      if (!OpensAsItself(folderOpened, path.Str(), found.cFileName)) continue;
      list.Add(static_cast<Text&&>(path),
               (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
               IsLinkEntry(ListedAttributes(found)));
    } while (FindNextFile936(search, &found));
    FindClose(search);
  }
  for (int i = 0; i < list.Count(); ++i) {
    const FolderEntry& entry = list[i];
    if (entry.isLink) {
      RemoveLink(entry.path.Str(), entry.isFolder);
    } else if (entry.isFolder) {
      EmptyFolder(entry.path);
      RemoveDirectory936(entry.path.Str());
    } else {
      DeleteFile936(entry.path.Str());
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
  EntryAttributes entry = ReadEntryAttributes(folder.Str());
  if (IsLinkEntry(entry)) {
    return IsLinkItself(folder.Str()) &&
           RemoveLink(folder.Str(), (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  }
  EmptyFolder(folder);
  return RemoveDirectory936(folder.Str()) != 0;
}

bool DeleteFileAt(TextRef path) {
  if (!path.p || !*path.p) return false;
  return DeleteFile936(path.p) != 0;
}

bool WriteBytesToFile(TextRef path, std::initializer_list<ByteView> values) {
  if (!path.p || !*path.p) return false;
  HANDLE file = CreateFile936(path.p, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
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
