#include "installer/elevation.h"

#include <wincrypt.h>

#include "host/process.h"
#include "host/program.h"

namespace {

constexpr char kSwitch[] = "--elevated-install ";
constexpr int kTokenLength = 32;
// How long the asking installer waits for its elevated copy to take over,
// counted from the end of the consent prompt.
constexpr uint32_t kHandoffWaitMs = 30000;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// 32 lower-case hex digits from the system's random source; empty when it
// cannot give any.
Text NewToken() {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    return Text();
  }
  BYTE random[kTokenLength / 2];
  bool ok = CryptGenRandom(provider, sizeof random, random) != 0;
  CryptReleaseContext(provider, 0);
  if (!ok) return Text();
  char digits[kTokenLength + 1];
  for (int i = 0; i < kTokenLength / 2; ++i) wsprintfA(digits + 2 * i, "%02x", random[i]);
  return Text(digits);
}

HANDLE StartElevatedCopy(HWND owner, TextRef program, TextRef parameters, DWORD* error) {
  return StartElevated(owner, program, parameters, error);
}

bool WaitForHandoff(HANDLE handoff, HANDLE process, uint32_t waitMs) {
  HANDLE both[2] = {handoff, process};
  return WaitForMultipleObjects(2, both, FALSE, waitMs) == WAIT_OBJECT_0;
}

const ElevationSteps kSystemSteps = {StartElevatedCopy, WaitForHandoff};

}  // namespace

bool CanWriteFolder(TextRef folder) {
  if (!folder.p || !*folder.p) return false;
  Text probe = JoinText(folder, "\\~foobar2000-installer-", NewToken());
  HANDLE file = CreateFileA(probe.Str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

Text HandoffTokenFromCommandLine(const char* commandLine) {
  if (!commandLine) return Text();
  const char* p = commandLine;
  // The program name, quoted or up to the first space.
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  for (const char* s = kSwitch; *s; ++s, ++p) {
    if (*p != *s) return Text();
  }
  for (int i = 0; i < kTokenLength; ++i) {
    if (!IsHexDigit(p[i])) return Text();
  }
  const char* end = p + kTokenLength;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return Text();
  return Text(p, kTokenLength);
}

Text HandoffEventName(TextRef token) { return JoinText("foobar2000_配置安装器_", token); }

const ElevationSteps& SystemElevationSteps() { return kSystemSteps; }

Elevation HandOverToElevatedCopy(const ElevationSteps& steps, HWND owner) {
  Text token = NewToken();
  if (token.IsEmpty()) return Elevation::kFailed;
  HANDLE handoff = CreateEventA(nullptr, TRUE, FALSE, HandoffEventName(token).Str());
  if (!handoff) return Elevation::kFailed;
  DWORD error = ERROR_SUCCESS;
  HANDLE process = steps.start(owner, GetExecutablePath(), JoinText(kSwitch, token), &error);
  Elevation outcome = Elevation::kFailed;
  if (process) {
    if (steps.waitForHandoff(handoff, process, kHandoffWaitMs)) outcome = Elevation::kHandedOver;
    CloseHandle(process);
  } else if (error == ERROR_CANCELLED) {
    outcome = Elevation::kDeclined;
  }
  CloseHandle(handoff);
  return outcome;
}
