#include "installer/elevation/folder_policy.h"

namespace {

// SIDs as they lie in memory: revision, count, authority (big-endian), the
// sub-authorities (little-endian).
const BYTE kSystem[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
const BYTE kAdministrators[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
const BYTE kTrustedInstaller[] = {1,   6,   0,   0,   0,   0,   0,   5,   80, 0,   0,  0,
                                  181, 137, 251, 56,  25,  132, 194, 203, 92, 108, 35, 109,
                                  87,  0,   119, 110, 192, 2,   100, 135};

bool SameSid(const void* a, const void* b) {
  const BYTE* x = static_cast<const BYTE*>(a);
  const BYTE* y = static_cast<const BYTE*>(b);
  if (!x || !y || x[1] != y[1]) return false;
  for (int i = 0, size = 8 + 4 * x[1]; i < size; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

// CREATOR OWNER and CREATOR GROUP, which stand for whoever creates an entry
// that inherits the grant: inside the target, that is the elevated copy.
const BYTE kCreatorOwner[] = {1, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0};
const BYTE kCreatorGroup[] = {1, 1, 0, 0, 0, 0, 0, 3, 1, 0, 0, 0};

bool IsTrusted(const void* sid, PSID self) {
  return SameSid(sid, kSystem) || SameSid(sid, kAdministrators) ||
         SameSid(sid, kTrustedInstaller) || (self && SameSid(sid, self));
}

bool IsCreator(const void* sid) { return SameSid(sid, kCreatorOwner) || SameSid(sid, kCreatorGroup); }

// Whether an account other than the trusted ones is granted any of `rights`
// on the folder, or, with `inherited`, on what is made inside it. Deny
// entries are not weighed against the grants: that can only refuse a folder
// that a full evaluation would accept, never the other way round.
bool OpenToAnother(const ACL* dacl, DWORD rights, DWORD inherited, PSID self) {
  const BYTE* ace = reinterpret_cast<const BYTE*>(dacl + 1);
  for (WORD i = 0; i < dacl->AceCount; ++i) {
    const ACE_HEADER* header = reinterpret_cast<const ACE_HEADER*>(ace);
    ace += header->AceSize;
    // Entries only for what is made inside grant nothing on the folder
    // itself, but everything the copy creates in it takes them on.
    DWORD weighed = (header->AceFlags & INHERIT_ONLY_ACE) ? 0 : rights;
    bool inherits = header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    if (inherits) weighed |= inherited;
    if (!weighed) continue;
    switch (header->AceType) {
      case ACCESS_DENIED_ACE_TYPE:
      case ACCESS_DENIED_OBJECT_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
      case SYSTEM_MANDATORY_LABEL_ACE_TYPE:
        continue;
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        const ACCESS_ALLOWED_ACE* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        const void* sid = &allowed->SidStart;
        if ((allowed->Mask & weighed) && !IsTrusted(sid, self) && !IsCreator(sid)) return true;
        continue;
      }
      default:
        // An entry of a form not read here may grant anything to anyone.
        return true;
    }
  }
  return false;
}

// Entries inside the folder are added, removed or renamed with these;
// writing attributes is enough to make an empty folder a mount point.
constexpr DWORD kChangeInside = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                FILE_WRITE_ATTRIBUTES | GENERIC_WRITE;

FolderVerdict JudgeLevel(PSECURITY_DESCRIPTOR level, DWORD rights, DWORD inherited, PSID self) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  ACL* dacl = nullptr;
  if (!level || !GetSecurityDescriptorOwner(level, &owner, &defaulted) || !owner ||
      !GetSecurityDescriptorDacl(level, &present, &dacl, &defaulted)) {
    return FolderVerdict::kUnreadable;
  }
  // The owner may always change the permissions.
  if (!IsTrusted(owner, self)) return FolderVerdict::kOwnedByAnother;
  // Changing the permissions or the owner leads to everything else.
  rights |= WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
  // No DACL at all lets everyone do everything; an empty one, nothing.
  if (!present || !dacl) return FolderVerdict::kOpenToAnother;
  if (OpenToAnother(dacl, rights, inherited, self)) return FolderVerdict::kOpenToAnother;
  return FolderVerdict::kAccepted;
}

}  // namespace

FolderVerdict JudgeFolderLevels(const PSECURITY_DESCRIPTOR* levels, int count, PSID self) {
  if (count < 1) return FolderVerdict::kUnreadable;
  for (int i = 0; i < count; ++i) {
    // A level other than the root can be renamed with DELETE on itself or
    // delete-child on its parent.
    DWORD rights = 0, inherited = 0;
    if (i > 0) rights |= DELETE;
    if (i < count - 1) rights |= FILE_DELETE_CHILD;
    if (i == count - 1) {
      rights |= kChangeInside;
      // Every folder and file the copy makes inside inherits these grants:
      // whoever gets any of these on them can change or move what was made.
      inherited = kChangeInside | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
    }
    FolderVerdict verdict = JudgeLevel(levels[i], rights, inherited, self);
    if (verdict != FolderVerdict::kAccepted) return verdict;
  }
  return FolderVerdict::kAccepted;
}

FolderVerdict JudgeFolderBelow(PSECURITY_DESCRIPTOR folder, PSID self) {
  const DWORD rights = kChangeInside | DELETE;
  return JudgeLevel(folder, rights, rights | WRITE_DAC | WRITE_OWNER | GENERIC_ALL, self);
}
