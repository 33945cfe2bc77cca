#include "host/process/shared_objects.h"

#include <sddl.h>

#include "host/text/text.h"

namespace {

// The SID of the account this process runs as, in string form; empty when
// it cannot be read.
Text OwnAccountSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return Text();
  alignas(8) BYTE buffer[256];
  DWORD size = 0;
  Text sid;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    char* text = nullptr;
    if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
      sid = Text(text);
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

}  // namespace

SECURITY_ATTRIBUTES* SharedWithAdministrators() {
  static SECURITY_ATTRIBUTES attributes;
  static bool built = false;
  if (built) return attributes.lpSecurityDescriptor ? &attributes : nullptr;
  built = true;
  Text sid = OwnAccountSid();
  if (sid.IsEmpty()) return nullptr;
  // Protected: nothing is inherited. GA for the account, SYSTEM and the
  // Administrators group.
  Text sddl = JoinText("D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;", sid, ")");
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.Str(), SDDL_REVISION_1,
                                                           &descriptor, nullptr)) {
    return nullptr;
  }
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = descriptor;  // kept for the process's life
  attributes.bInheritHandle = FALSE;
  return &attributes;
}
