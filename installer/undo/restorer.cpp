#include "installer/undo/restorer.h"

#include <windows.h>

#include "host/files/file_calls.h"
#include "host/files/files.h"
#include "host/files/path_levels.h"
#include "host/files/shell_folders.h"
#include "host/process/program.h"
#include "host/text/path_chars.h"
#include "host/text/wide_text.h"
#include "installer/program_state.h"
#include "installer/retry.h"
#include "installer/undo/uninstall_entry.h"

namespace {

constexpr uint32_t kRetryBudgetMs = 3000;
// Tries of the command processor, one a second.
constexpr wchar_t kRemovalTries[] = L"30";
constexpr char kRestorerFolder[] = "Fb2kConfigRestore";
constexpr char kRestorerSuffix[] = ".exe";

Text RestorersFolder() {
  Text folder = GetSpecialFolder(kFolderLocalAppData);
  return folder.IsEmpty() ? Text() : JoinPath(folder, kRestorerFolder);
}

// The key that this program's file name carries, when it is a restorer;
// empty otherwise.
Text OwnKey() {
  Text own = GetExecutablePath();
  Text folder = RestorersFolder();
  if (own.IsEmpty() || folder.IsEmpty() || !SamePath(ParentFolder(own), folder)) return Text();
  const char* name = own.Str() + LastBackslash(own) + 1;
  const int suffixLength = TextLength(kRestorerSuffix);
  int length = TextLength(name) - suffixLength;
  if (length <= 0 || CompareText(ToLowerText(name + length), kRestorerSuffix) != 0) return Text();
  Text key(name, static_cast<size_t>(length));
  return IsUninstallKeyName(key) ? key : Text();
}

}  // namespace

Text UndoKeyFor(TextRef target) {
  Text own = OwnKey();
  return own.IsEmpty() ? UninstallKeyName(target) : own;
}

Text RestorerPathFor(TextRef key) {
  Text folder = RestorersFolder();
  if (folder.IsEmpty() || !IsUninstallKeyName(key)) return Text();
  return JoinText(JoinPath(folder, key), kRestorerSuffix);
}

bool MakeRestorer(TextRef key) {
  Text restorer = RestorerPathFor(key);
  if (restorer.IsEmpty()) return false;
  CreateDirectoryChain(ParentFolder(restorer));
  RetryBudget budget(kRetryBudgetMs);
  return budget.Run([&] {
    return CopyFile936(GetExecutablePath().Str(), restorer.Str(), FALSE) != FALSE;
  });
}

void RemoveRestorerFor(TextRef key) {
  Text restorer = RestorerPathFor(key);
  if (restorer.IsEmpty() || SamePath(restorer, GetExecutablePath())) return;
  DeleteFileAt(restorer);
  RemoveDirectory936(ParentFolder(restorer).Str());
}

void ForgetUndoOf(TextRef target, TextRef kept) {
  if (StartedAsElevatedCopy()) return;
  Text key = UndoKeyFor(target);
  Text entryKept;
  if (ReadUninstallEntry(key, &entryKept) != EntryRead::kFound || !SamePath(entryKept, kept)) {
    return;
  }
  RemoveUninstallEntry(key);
  RemoveRestorerFor(key);
}

bool RunsAsRestorer() { return !OwnKey().IsEmpty(); }

void RemoveThisRestorerOnceEnded() {
  Text own = GetExecutablePath();
  // A name that no install writes: a new restorer at the old name, written
  // by an install while the command below still runs, is left alone.
  char ending[32];
  wsprintfA(ending, ".ending-%lu", GetCurrentProcessId());
  Text renamed = JoinText(own, ending);
  WideString path;
  AppendLongPath(path, ParentFolder(own));
  WideString folder;
  folder.Append(path.Str());
  path.Append(L"\\");
  path.AppendText(renamed.Str() + LastBackslash(renamed) + 1);
  // The command processor expands %, and a quote would end the name early
  // (! is not expanded: /v:off).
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
  line.Append(L"cmd.exe /d /q /v:off /c for /l %n in (1,1,");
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
  if (!MoveFile936(own.Str(), renamed.Str())) return;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(program.Str(), const_cast<wchar_t*>(line.Str()), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, system, &startup, &started)) {
    MoveFile936(renamed.Str(), own.Str());
    return;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}
