#include "installer/elevation.h"

#include <wincrypt.h>

#include "host/file_calls.h"
#include "host/links.h"
#include "host/process.h"
#include "host/program.h"
#include "host/shared_objects.h"
#include "host/wide_text.h"
#include "host/zip_paths.h"
#include "installer/player_folder.h"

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

DWORD FolderWriteError(TextRef folder) {
  if (!folder.p || !*folder.p) return ERROR_PATH_NOT_FOUND;
  Text probe = JoinText(folder, "\\~foobar2000-installer-", NewToken());
  HANDLE file = CreateFile936(probe.Str(), GENERIC_WRITE, 0, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
  }
  CloseHandle(file);
  return ERROR_SUCCESS;
}

WriteAccess DecideOnWriteError(DWORD error, bool perUserFolder) {
  if (error == ERROR_SUCCESS) return WriteAccess::kWritable;
  if (error == ERROR_ACCESS_DENIED && !perUserFolder) return WriteAccess::kAskAdministrator;
  return WriteAccess::kFails;
}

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
  Text token = NewToken();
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
    CloseHandle(process);
  } else if (error == ERROR_CANCELLED) {
    outcome = Elevation::kDeclined;
  }
  CloseHandle(handoff);
  return outcome;
}

bool IsHandedFolderAcceptable(TextRef handed, TextRef runningPlayerFolder) {
  if (TextLength(handed) == 0 || TextLength(runningPlayerFolder) == 0) return false;
  if (CompareText(ToLowerText(handed), ToLowerText(runningPlayerFolder)) != 0) return false;
  // A player with user profiles keeps its configuration in the user's own
  // folder: nothing there needs an administrator.
  if (CompareText(ProfileFolderOf(runningPlayerFolder, ""), runningPlayerFolder) != 0) return false;
  EntryAttributes entry = ReadEntryAttributes(handed.p);
  if (entry.attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // No level of the path may lead elsewhere: a link that the user made
  // would carry the administrator's writes into a folder of its choosing.
  return ForEachDirectoryLevel(handed, [](const Text& level) {
    int length = TextLength(level);
    if (length <= 3) return true;  // the root of the drive: D:\ (ends with a backslash)
    Text path = LeftText(level, length - 1);
    return !IsLinkEntry(ReadEntryAttributes(path.Str()));
  });
}

namespace {
bool g_elevatedCopy = false;
}  // namespace

bool StartedAsElevatedCopy() { return g_elevatedCopy; }
void MarkStartedAsElevatedCopy() { g_elevatedCopy = true; }
