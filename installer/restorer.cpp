#include "installer/restorer.h"

#include <windows.h>

#include "host/file_calls.h"
#include "host/files.h"
#include "host/path_chars.h"
#include "host/path_levels.h"
#include "host/program.h"
#include "host/shell_folders.h"
#include "host/wide_text.h"
#include "installer/program_state.h"
#include "installer/retry.h"
#include "installer/uninstall_entry.h"

namespace {

constexpr uint32_t kRetryBudgetMs = 3000;
// Tries of the command processor, one a second.
constexpr wchar_t kRemovalTries[] = L"30";
constexpr char kRestorerFolder[] = "Fb2kConfigRestore";

bool SamePath(TextRef a, TextRef b) { return CompareText(ToLowerText(a), ToLowerText(b)) == 0; }

}  // namespace

Text RestorerPathFor(TextRef target) {
  Text folder = GetSpecialFolder(kFolderLocalAppData);
  if (folder.IsEmpty()) return Text();
  return JoinText(JoinText(folder, kRestorerFolder, "\\"), UninstallKeyName(target), ".exe");
}

bool MakeRestorer(TextRef target) {
  Text restorer = RestorerPathFor(target);
  if (restorer.IsEmpty()) return false;
  CreateDirectoryChain(ParentFolder(restorer));
  RetryBudget budget(kRetryBudgetMs);
  return budget.Run([&] {
    return CopyFile936(GetExecutablePath().Str(), restorer.Str(), FALSE) != FALSE;
  });
}

void RemoveRestorerFor(TextRef target) {
  Text restorer = RestorerPathFor(target);
  if (restorer.IsEmpty() || SamePath(restorer, GetExecutablePath())) return;
  DeleteFileAt(restorer);
  RemoveDirectory936(ParentFolder(restorer).Str());
}

void ForgetUndoOf(TextRef target, TextRef kept) {
  if (StartedAsElevatedCopy()) return;
  Text entryKept = UninstallEntryKept(target);
  if (entryKept.IsEmpty() || !SamePath(entryKept, kept)) return;
  RemoveUninstallEntry(target);
  RemoveRestorerFor(target);
}

bool RunsAsRestorerFor(TextRef target) {
  Text restorer = RestorerPathFor(target);
  return !restorer.IsEmpty() && SamePath(GetExecutablePath(), restorer);
}

void RemoveThisRestorerOnceEnded() {
  WideString path;
  AppendLongPath(path, GetExecutablePath());
  WideString folder;
  AppendLongPath(folder, ParentFolder(GetExecutablePath()));
  // The command processor expands %, and a quote would end the name early.
  for (const wchar_t* c = path.Str(); *c; ++c) {
    if (*c == L'%' || *c == L'"') return;
  }
  wchar_t system[MAX_PATH];
  UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  WideString program;
  program.Append(system);
  program.Append(L"\\cmd.exe");
  // Each try removes the file if it is still there, then its folder if that
  // is empty, and waits a second: the restorer's process may take a moment
  // to end.
  WideString line;
  line.Append(L"cmd.exe /d /q /c for /l %n in (1,1,");
  line.Append(kRemovalTries);
  line.Append(L") do @if exist \"");
  line.Append(path.Str());
  line.Append(L"\" del /f /q \"");
  line.Append(path.Str());
  line.Append(L"\" & rd \"");
  line.Append(folder.Str());
  line.Append(L"\" 2>nul & \"");
  line.Append(system);
  line.Append(L"\\ping.exe\" -n 2 127.0.0.1 >nul");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (CreateProcessW(program.Str(), const_cast<wchar_t*>(line.Str()), nullptr, nullptr, FALSE,
                     CREATE_NO_WINDOW, nullptr, system, &startup, &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
}
