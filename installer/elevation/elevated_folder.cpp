#include "installer/elevation/elevated_folder.h"

#include "installer/player/player_folder.h"

namespace {

Text g_refusedBelow;
FolderVerdict g_refusedVerdict = FolderVerdict::kAccepted;

bool JudgeBelowTarget(HANDLE folder, TextRef path) {
  PSECURITY_DESCRIPTOR security = SystemFolderHoldSteps().security(folder);
  FolderVerdict verdict = JudgeFolderBelow(security, OwnAccount());
  LocalFree(security);
  if (verdict == FolderVerdict::kAccepted) return true;
  if (g_refusedBelow.IsEmpty()) {
    g_refusedBelow = Text(path.p);
    g_refusedVerdict = verdict;
  }
  return false;
}

}  // namespace

bool IsHandedFolderAcceptable(TextRef handed, TextRef runningPlayerFolder, HeldPath& held) {
  if (TextLength(handed) == 0 || TextLength(runningPlayerFolder) == 0) return false;
  if (CompareText(ToLowerText(handed), ToLowerText(runningPlayerFolder)) != 0) return false;
  // From here on no level can be renamed, deleted or replaced by a link;
  // one that is a link already is refused (a link that the user made would
  // carry the administrator's writes into a folder of its choosing).
  if (!held.Hold(handed)) return false;
  // A player with user profiles keeps its configuration in the user's own
  // folder: nothing there needs an administrator.
  if (CompareText(ProfileFolderOf(runningPlayerFolder, ""), runningPlayerFolder) == 0) return true;
  held.Release();
  return false;
}

FolderVerdict JudgeHeldFolder(const HeldPath& held, const FolderHoldSteps& steps, PSID self) {
  PSECURITY_DESCRIPTOR levels[HeldPath::kMaxLevels] = {};
  int count = held.Count();
  for (int i = 0; i < count; ++i) levels[i] = steps.security(held.Level(i));
  FolderVerdict verdict = JudgeFolderLevels(levels, count, self);
  for (int i = 0; i < count; ++i) LocalFree(levels[i]);
  return verdict;
}

PSID OwnAccount() {
  alignas(8) static BYTE buffer[256];
  static PSID sid = nullptr;
  if (sid) return sid;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
  }
  CloseHandle(token);
  return sid;
}

void JudgeEveryFolderBelowTarget() { SetFolderJudge(JudgeBelowTarget); }

const Text& FolderRefusedBelowTarget(FolderVerdict* verdict) {
  *verdict = g_refusedVerdict;
  return g_refusedBelow;
}
