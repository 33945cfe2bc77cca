#include "installer/elevation/elevation_handoff.h"

#include "host/process/process.h"
#include "host/process/program.h"
#include "host/process/shared_objects.h"
#include "host/text/wide_text.h"
#include "host/ui/messages.h"
#include "winutil/hex_digest.h"
#include "winutil/single_instance.h"

namespace {

constexpr char kInstallSwitch[] = "--elevated-install ";
constexpr char kRestoreSwitch[] = "--elevated-restore ";

// The rest of the line after `word`, or null when it does not begin so.
const char* After(const char* p, const char* word) {
  for (; *word; ++word, ++p) {
    if (*p != *word) return nullptr;
  }
  return p;
}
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

bool TakeClaim(HANDLE claim) { return WaitForSingleObject(claim, 0) == WAIT_OBJECT_0; }

void WaitForEnd(HWND owner, HANDLE process) {
  if (owner) ShowWindow(owner, SW_HIDE);
  WaitForFirstHandlingMessages(&process, 1, INFINITE);
}

const ElevationSteps kSystemSteps = {StartElevatedCopy, WaitForHandoff, TakeClaim, WaitForEnd};

bool OpenAndTakeClaim(TextRef claimName) {
  HANDLE claim = OpenSemaphoreW(SYNCHRONIZE, FALSE, WideText(claimName).Str());
  if (!claim) return false;
  bool taken = TakeClaim(claim);
  CloseHandle(claim);
  return taken;
}

const TakeOverSteps kSystemTakeOverSteps = {OpenAndTakeClaim, AdoptInstanceMark};

}  // namespace

const char* AfterProgramName(const char* commandLine) {
  const char* p = commandLine ? commandLine : "";
  // The program name, quoted or up to the first space.
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

Handoff HandoffFromCommandLine(const char* commandLine) {
  Handoff none;
  if (!commandLine) return none;
  const char* arguments = AfterProgramName(commandLine);
  HandedWork work = HandedWork::kInstall;
  const char* p = After(arguments, kInstallSwitch);
  if (!p) {
    work = HandedWork::kRestore;
    p = After(arguments, kRestoreSwitch);
  }
  if (!p) return none;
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
  handoff.work = work;
  return handoff;
}

Text HandedFolderFromCommandLine(const wchar_t* commandLine, WideString* uncarried) {
  // The folder is the last quoted part of the line; a path never holds a
  // quote.
  int end = -1, start = -1;
  for (int i = 0; commandLine && commandLine[i]; ++i) {
    if (commandLine[i] != L'"') continue;
    start = end;
    end = i;
  }
  if (start < 0 || end - start < 2) return Text();
  WideString folder;
  folder.Append(commandLine + start + 1, end - start - 1);
  return PathFromWide(folder.Str(), uncarried);
}

Text HandoffParameters(TextRef token, TextRef folder, HandedWork work) {
  const char* name = work == HandedWork::kRestore ? kRestoreSwitch : kInstallSwitch;
  return JoinText(JoinText(name, token), JoinText(" \"", folder, "\""));
}

Text HandoffEventName(TextRef token) { return JoinText("foobar2000_配置安装器_", token); }

Text HandoffClaimName(TextRef token) { return JoinText(HandoffEventName(token), "-claim"); }

const ElevationSteps& SystemElevationSteps() { return kSystemSteps; }

const TakeOverSteps& SystemTakeOverSteps() { return kSystemTakeOverSteps; }

bool TakeOverFromStarter(const TakeOverSteps& steps, TextRef instanceName, TextRef token) {
  return steps.claim(HandoffClaimName(token)) &&
         steps.adopt(instanceName, HandoffEventName(token));
}

Elevation HandOverToElevatedCopy(const ElevationSteps& steps, HWND owner, TextRef folder,
                                 HandedWork work) {
  Text token = RandomHex(kTokenLength);
  if (token.IsEmpty() || TextLength(folder) == 0) return Elevation::kFailed;
  // The copy may run as an administrator's account: it must be able to open
  // and set the event.
  HANDLE handoff = CreateEventW(SharedWithAdministrators(), TRUE, FALSE,
                                WideText(HandoffEventName(token)).Str());
  if (!handoff) return Elevation::kFailed;
  HANDLE claim =
      CreateSemaphoreW(SharedWithAdministrators(), 1, 1, WideText(HandoffClaimName(token)).Str());
  if (!claim) {
    CloseHandle(handoff);
    return Elevation::kFailed;
  }
  DWORD error = ERROR_SUCCESS;
  HANDLE process =
      steps.start(owner, GetExecutablePath(), HandoffParameters(token, folder, work), &error);
  Elevation outcome = Elevation::kFailed;
  if (process) {
    // Once the time is up, the claim decides: taken here, a copy that
    // arrives later changes nothing; taken by the copy, it is on its way to
    // the event, or ends.
    if (steps.waitForHandoff(handoff, process, kHandoffWaitMs) ||
        (!steps.claim(claim) && steps.waitForHandoff(handoff, process, INFINITE))) {
      outcome = Elevation::kHandedOver;
    }
    // What the copy closed is started again only after it (installer/player/player_restart.h).
    if (outcome == Elevation::kHandedOver) steps.waitForEnd(owner, process);
    CloseHandle(process);
  } else if (error == ERROR_CANCELLED) {
    outcome = Elevation::kDeclined;
  }
  CloseHandle(claim);
  CloseHandle(handoff);
  return outcome;
}
