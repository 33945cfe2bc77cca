// The named events that an installer shares with its elevated copy (the
// instance mark and the handoff event), read back as the system keeps them:
// a protected DACL that gives SYSTEM, the Administrators group and the
// creating account full access, and nobody else any. Created with the
// default security instead, an event has no DACL at all under Wine: anyone
// may open it.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/text/text.h"
#include "host/text/wide_text.h"
#include "installer/elevation/elevation_handoff.h"
#include "winutil/single_instance.h"

namespace {

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "<unreadable SID>";
  std::string result(text);
  LocalFree(text);
  return result;
}

std::string OwnAccountSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "<no token>";
  alignas(8) BYTE buffer[256];
  DWORD size = 0;
  std::string sid = "<no user>";
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    sid = SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
  }
  CloseHandle(token);
  return sid;
}

// What the DACL of an event grants, one line per entry, sorted: "allow
// <SID> full" for every right of an event, else the entry's type and its
// rights with the generic ones mapped as an event maps them. A missing
// DACL, which lets everyone in, is a line of its own; "protected" is the
// first line when nothing may be inherited.
std::vector<std::string> Grants(HANDLE event) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  DWORD error = GetSecurityInfo(event, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return {"<unreadable: error " + std::to_string(error) + ">"};
  std::vector<std::string> grants;
  if (!dacl) grants.push_back("<no DACL: everyone>");
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) continue;
    // Allowed and denied entries have the same layout.
    ACCESS_MASK rights = ace->Mask;
    constexpr ACCESS_MASK kEventQueryState = 0x0001;  // not declared for XP
    GENERIC_MAPPING eventMapping = {STANDARD_RIGHTS_READ | kEventQueryState,
                                    STANDARD_RIGHTS_WRITE | EVENT_MODIFY_STATE,
                                    STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, EVENT_ALL_ACCESS};
    MapGenericMask(&rights, &eventMapping);
    const BYTE type = ace->Header.AceType;
    std::string line = type == ACCESS_ALLOWED_ACE_TYPE  ? "allow "
                       : type == ACCESS_DENIED_ACE_TYPE ? "deny "
                                                        : "type " + std::to_string(type) + " ";
    if (type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_DENIED_ACE_TYPE) {
      line += SidText(&ace->SidStart);
    }
    char mask[16];
    snprintf(mask, sizeof mask, " 0x%08lX", static_cast<unsigned long>(rights));
    line += rights == EVENT_ALL_ACCESS ? std::string(" full") : std::string(mask);
    grants.push_back(line);
  }
  std::sort(grants.begin(), grants.end());
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED)) {
    grants.insert(grants.begin(), "protected");
  }
  LocalFree(descriptor);
  return grants;
}

std::vector<std::string> SharedGrants() {
  std::vector<std::string> grants = {"allow S-1-5-18 full", "allow S-1-5-32-544 full",
                                     "allow " + OwnAccountSid() + " full"};
  std::sort(grants.begin(), grants.end());
  grants.insert(grants.begin(), "protected");
  return grants;
}

std::vector<std::string> GrantsOfNamedEvent(TextRef name) {
  HANDLE event = OpenEventW(READ_CONTROL, FALSE, WideText(name).Str());
  if (!event) return {"<not opened: error " + std::to_string(GetLastError()) + ">"};
  std::vector<std::string> grants = Grants(event);
  CloseHandle(event);
  return grants;
}

TEST(SharedObjects, TheInstanceMarkIsSharedWithAdministratorsOnly) {
  Text name(("shared_objects_test_mark_" + std::to_string(GetCurrentProcessId())).c_str());
  // Returns holding the mark: no other process uses the name.
  EnsureSingleInstance(&name);
  EXPECT_EQ(GrantsOfNamedEvent(name), SharedGrants());
}

std::vector<std::string> GrantsOfNamedSemaphore(TextRef name) {
  HANDLE semaphore = OpenSemaphoreW(READ_CONTROL, FALSE, WideText(name).Str());
  if (!semaphore) return {"<not opened: error " + std::to_string(GetLastError()) + ">"};
  std::vector<std::string> grants = Grants(semaphore);
  CloseHandle(semaphore);
  return grants;
}

// Read by a start step that stands in for the consent prompt, while the
// asking installer holds the event and the claim.
std::vector<std::string> g_handoffGrants;
std::vector<std::string> g_claimGrants;

HANDLE ReadHandoffSecurityAndDecline(HWND, TextRef, TextRef parameters, DWORD* error) {
  Handoff handoff = HandoffFromCommandLine(JoinText("installer.exe ", parameters).Str());
  g_handoffGrants = handoff.token.IsEmpty() ? std::vector<std::string>{"<no token>"}
                                            : GrantsOfNamedEvent(HandoffEventName(handoff.token));
  g_claimGrants = handoff.token.IsEmpty() ? std::vector<std::string>{"<no token>"}
                                          : GrantsOfNamedSemaphore(HandoffClaimName(handoff.token));
  *error = ERROR_CANCELLED;
  return nullptr;
}

bool NeverHandedOver(HANDLE, HANDLE, uint32_t) { return false; }
bool NeverClaimed(HANDLE) { return true; }
void NeverWaitedFor(HWND, HANDLE) {}

TEST(SharedObjects, TheHandoffEventIsSharedWithAdministratorsOnly) {
  const ElevationSteps steps = {ReadHandoffSecurityAndDecline, NeverHandedOver, NeverClaimed,
                                NeverWaitedFor};
  EXPECT_EQ(Elevation::kDeclined, HandOverToElevatedCopy(steps, nullptr, "C:\\player"));
  EXPECT_EQ(g_handoffGrants, SharedGrants());
  EXPECT_EQ(g_claimGrants, SharedGrants()) << "the claim";
}

}  // namespace
