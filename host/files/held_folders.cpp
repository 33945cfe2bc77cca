#include "host/files/held_folders.h"

#include <aclapi.h>

#include "host/files/entry_identity.h"
#include "host/process/process_list.h"
#include "host/text/wide_text.h"

namespace {

constexpr int kPathRoom = 1024;

HANDLE Open(const wchar_t* path, DWORD share) {
  // Listing access: Windows counts an open in the sharing of a file only when it
  // reads, writes or deletes, and a handle that does not count holds nothing.
  return CreateFileW(path, FILE_LIST_DIRECTORY | READ_CONTROL | FILE_READ_ATTRIBUTES, share,
                     nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// `path` in its long form, without a final backslash unless it is a root;
// its length, or 0 when it does not exist or is too long.
int LongForm(TextRef path, wchar_t* out) {
  DWORD length = GetLongPathNameW(WideText(path).Str(), out, kPathRoom);
  if (length == 0 || length >= kPathRoom) return 0;
  while (length > 3 && out[length - 1] == L'\\') out[--length] = 0;
  return static_cast<int>(length);
}

// Compared in UTF-16 with every character, so that a name that code page 936
// lacks is never taken for another.
bool IsItself(HANDLE folder, const wchar_t* parentOpened, int parentLength, const wchar_t* name) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder, &info)) return false;
  DWORD attributes = info.dwFileAttributes;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  // Where Windows names open handles, a link that it followed (a Unix link
  // under Wine shows no reparse point) opens under its target's name.
  wchar_t opened[kPathRoom], expected[kPathRoom];
  int openedLength = FinalPathOf(folder, opened, kPathRoom);
  if (parentLength == 0 || openedLength == 0) return true;
  int length = parentLength;
  wmemcpy(expected, parentOpened, length);
  if (expected[length - 1] != L'\\') expected[length++] = L'\\';
  for (const wchar_t* c = name; *c; ++c) {
    if (length == kPathRoom) return false;
    expected[length++] = *c;
  }
  return SameWideName(opened, openedLength, expected, length, false);
}

bool IsItselfUnder(HANDLE folder, HANDLE parent, const wchar_t* name) {
  wchar_t parentOpened[kPathRoom];
  int parentLength = parent ? FinalPathOf(parent, parentOpened, kPathRoom) : 0;
  return IsItself(folder, parentOpened, parentLength, name);
}

PSECURITY_DESCRIPTOR Security(HANDLE folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return nullptr;
  }
  return descriptor;
}

void Close(HANDLE folder) { CloseHandle(folder); }

const FolderHoldSteps kSystemSteps = {Open, IsItselfUnder, Security, Close};

FolderJudge g_judge = nullptr;

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

const FolderHoldSteps& SystemFolderHoldSteps() { return kSystemSteps; }

void SetFolderJudge(FolderJudge judge) { g_judge = judge; }

bool HeldPath::Hold(TextRef path) {
  Release();
  refusal_ = HoldRefusal::kNetwork;
  if (!path.p || !IsDriveLetter(path.p[0]) || path.p[1] != ':' || path.p[2] != '\\') return false;
  const wchar_t root[] = {static_cast<wchar_t>(path.p[0]), L':', L'\\', 0};
  if (GetDriveTypeW(root) == DRIVE_REMOTE) return false;
  refusal_ = HoldRefusal::kUnopened;
  wchar_t full[kPathRoom];
  int length = LongForm(path, full);
  if (length < 3) return false;
  // The root (D:\), then each level up to the next backslash or the end,
  // opened without its final backslash so that a link is opened as itself.
  wchar_t name[kPathRoom];
  int nameStart = 3;
  for (int end = 3; end <= length; ++end) {
    bool root = end == 3;
    if (!root && end < length && full[end] != L'\\') continue;
    int nameLength = root ? 0 : end - nameStart;
    if (!root && nameLength == 0) {
      Release();
      return false;
    }
    wmemcpy(name, full + nameStart, nameLength);
    name[nameLength] = 0;
    if (!root) nameStart = end + 1;
    wchar_t cut = full[end];
    full[end] = 0;
    HANDLE folder = count_ < kMaxLevels ? steps_.open(full, kHeldFolderSharing) : INVALID_HANDLE_VALUE;
    full[end] = cut;
    if (folder == INVALID_HANDLE_VALUE) {
      Release();
      return false;
    }
    levels_[count_++] = folder;
    HANDLE parent = count_ > 1 ? levels_[count_ - 2] : nullptr;
    if (!steps_.isItself(folder, parent, name)) {
      Release();
      refusal_ = HoldRefusal::kLink;
      return false;
    }
  }
  refusal_ = HoldRefusal::kNone;
  return true;
}

void HeldPath::Release() {
  while (count_ > 0) steps_.close(levels_[--count_]);
}

HANDLE HoldFolderItself(TextRef path) {
  wchar_t folder[kPathRoom];
  int length = path.p ? LongForm(path, folder) : 0;
  int cut = length - 1;
  while (cut >= 0 && folder[cut] != L'\\') --cut;
  if (cut < 2 || cut == length - 1) return INVALID_HANDLE_VALUE;
  HANDLE held = Open(folder, kHeldFolderSharing);
  if (held == INVALID_HANDLE_VALUE) return held;
  // The parent as it opens, by its path (a root keeps its backslash).
  int parentEnd = cut > 2 ? cut : 3;
  wchar_t cutChar = folder[parentEnd];
  folder[parentEnd] = 0;
  HANDLE parent = CreateFileW(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  folder[parentEnd] = cutChar;
  wchar_t parentOpened[kPathRoom];
  int parentLength = 0;
  if (parent != INVALID_HANDLE_VALUE) {
    parentLength = FinalPathOf(parent, parentOpened, kPathRoom);
    CloseHandle(parent);
  }
  if (!IsItself(held, parentOpened, parentLength, folder + cut + 1) ||
      (g_judge && !g_judge(held, path))) {
    CloseHandle(held);
    return INVALID_HANDLE_VALUE;
  }
  return held;
}
