#include "installer/elevation_handoff.h"

#include "host/messages.h"
#include "host/process.h"
#include "host/program.h"
#include "host/shared_objects.h"
#include "host/wide_text.h"
#include "winutil/hex_digest.h"

namespace {

constexpr char kSwitch[] = "--elevated-install ";
constexpr int kTokenLength = 32;
// How long the asking installer waits for its elevated copy to take over,
// counted from the end of the consent prompt.
constexpr uint32_t kHandoffWaitMs = 30000;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

HANDLE StartElevatedCopy(HWND owner, TextRef program, TextRef parameters, DWORD* error) {
  return StartElevated(owner, program, parameters, error);
}

// The window keeps answering while the copy starts, as it does while the
// player closes; an event set as the copy ends still counts.
bool WaitForHandoff(HANDLE handoff, HANDLE process, uint32_t waitMs) {
  HANDLE both[2] = {handoff, process};
  return WaitForFirstHandlingMessages(both, 2, waitMs) == 0;
}

void WaitForEnd(HWND owner, HANDLE process) {
  if (owner) ShowWindow(owner, SW_HIDE);
  WaitForFirstHandlingMessages(&process, 1, INFINITE);
}

const ElevationSteps kSystemSteps = {StartElevatedCopy, WaitForHandoff, WaitForEnd};

}  // namespace

Handoff HandoffFromCommandLine(const char* commandLine) {
  Handoff none;
  if (!commandLine) return none;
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
    if (*p != *s) return none;
  }
  for (int i = 0; i < kTokenLength; ++i) {
    if (!IsHexDigit(p[i])) return none;
  }
  const char* token = p;
  p += kTokenLength;
  // Then one space and the folder in quotes; a path never holds a quote.
  if (*p != ' ' || p[1] != '"') return none;
  const char* folder = p + 2;
  const char* end = folder;
  while (*end && *end != '"') ++end;
  if (*end != '"' || end == folder) return none;
  for (const char* rest = end + 1; *rest; ++rest) {
    if (*rest != ' ' && *rest != '\t') return none;
  }
  Handoff handoff;
  handoff.token = Text(token, kTokenLength);
  handoff.folder = Text(folder, static_cast<size_t>(end - folder));
  return handoff;
}

Text HandoffParameters(TextRef token, TextRef folder) {
  return JoinText(JoinText(kSwitch, token), JoinText(" \"", folder, "\""));
}

Text HandoffEventName(TextRef token) { return JoinText("foobar2000_配置安装器_", token); }

const ElevationSteps& SystemElevationSteps() { return kSystemSteps; }

Elevation HandOverToElevatedCopy(const ElevationSteps& steps, HWND owner, TextRef folder) {
  Text token = RandomHex(kTokenLength);
  if (token.IsEmpty() || TextLength(folder) == 0) return Elevation::kFailed;
  // The copy may run as an administrator's account: it must be able to open
  // and set the event.
  HANDLE handoff = CreateEventW(SharedWithAdministrators(), TRUE, FALSE,
                                WideText(HandoffEventName(token)).Str());
  if (!handoff) return Elevation::kFailed;
  DWORD error = ERROR_SUCCESS;
  HANDLE process =
      steps.start(owner, GetExecutablePath(), HandoffParameters(token, folder), &error);
  Elevation outcome = Elevation::kFailed;
  if (process) {
    if (steps.waitForHandoff(handoff, process, kHandoffWaitMs)) outcome = Elevation::kHandedOver;
    // What the copy closed is started again only after it (installer/player_restart.h).
    if (outcome == Elevation::kHandedOver) steps.waitForEnd(owner, process);
    CloseHandle(process);
  } else if (error == ERROR_CANCELLED) {
    outcome = Elevation::kDeclined;
  }
  CloseHandle(handoff);
  return outcome;
}
