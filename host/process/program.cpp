#include "host/process/program.h"

#include "host/process/system_functions.h"
#include "host/text/path_chars.h"
#include "host/text/wide_text.h"

namespace {

constexpr int kMaxHooks = 8;
constexpr int kMaxWindows = 4;

struct HostState {
  Text executableName;
  Text executableFolder;
  ExitHook hooks[kMaxHooks];
  int hookCount;
  HWND windows[kMaxWindows];
  int windowCount;
};

HostState g_host;

constexpr DWORD kSearchSystem32Only = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryAFunction = BOOL(WINAPI*)(LPCSTR);

// The DLLs that Windows components load by bare name once a program runs,
// on the Windows versions without SetDefaultDllDirectories (XP, Vista, 7
// without its 2011 loader update), that are not known DLLs there; each name
// ends with a zero, the list with two. Measured with Wine's +loaddll over a
// whole installation, and those that XP and 7 are documented to load so
// (README.md, "What it does, exactly").
const wchar_t kLoadedByName[] =
    L"uxtheme\0dwmapi\0version\0msimg32\0msctf\0cryptbase\0rsaenh\0bcrypt\0crypt32\0"
    L"ntmarta\0profapi\0propsys\0userenv\0";

}  // namespace

void RestrictDllSearch() {
  // Windows 8, and 7 and Vista with the 2011 loader update: DLLs loaded by
  // name come from the system folder alone.
  auto setDefault =
      Kernel32Function<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories");
  if (setDefault && setDefault(kSearchSystem32Only)) return;
  // Older ones: at least the current folder leaves the search. The
  // executable's own folder stays first in it there; what the executable
  // imports itself is therefore only Windows' known DLLs, which are always
  // taken from the system folder.
  auto setDirectory = Kernel32Function<SetDllDirectoryAFunction>("SetDllDirectoryA");
  if (setDirectory) setDirectory("");
  LoadSystemDllsByPath();
}

void LoadSystemDllsByPath() {
  wchar_t path[MAX_PATH + 16];
  UINT folder = GetSystemDirectoryW(path, MAX_PATH);
  if (folder == 0 || folder >= MAX_PATH) return;
  path[folder++] = L'\\';
  for (const wchar_t* name = kLoadedByName; *name;) {
    UINT at = folder;
    while (*name) path[at++] = *name++;
    ++name;
    const wchar_t* suffix = L".dll";
    while (*suffix) path[at++] = *suffix++;
    path[at] = 0;
    // What the DLL itself loads is looked for beside it first.
    LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
}

void InitHostServices() {
  wchar_t widePath[MAX_PATH + 1] = {};
  DWORD wideLength = GetModuleFileNameW(nullptr, widePath, MAX_PATH);
  // A path that filled the buffer was cut there: it names another file.
  if (wideLength >= MAX_PATH) wideLength = 0;
  widePath[wideLength] = 0;
  // A path that code page 936 cannot carry becomes its short form, or
  // empty: then no folder is known, and nothing is looked up beside the
  // program.
  Text pathText = PathFromWide(widePath);
  const char* path = pathText.Str();
  int length = TextLength(pathText);
  int slash = LastBackslash(path, length);
  if (slash < 0) {
    g_host.executableFolder = Text("");
    g_host.executableName = Text(path);
    return;
  }
  g_host.executableFolder = Text(path, static_cast<size_t>(slash));
  g_host.executableName = Text(path + slash + 1);
  // "C:" alone would mean the drive's current folder, not its root.
  Text folder = (slash == 2 && path[1] == ':') ? JoinText(g_host.executableFolder, "\\")
                                                : g_host.executableFolder;
  SetCurrentDirectoryW(WideText(folder).Str());
}

Text GetExecutableName() { return g_host.executableName; }

Text GetExecutablePath() {
  return g_host.executableFolder.IsEmpty() ? g_host.executableName
                                           : JoinText(g_host.executableFolder, "\\",
                                                      g_host.executableName);
}

void RegisterExitHook(ExitHook hook) {
  for (int i = 0; i < g_host.hookCount; ++i) {
    if (g_host.hooks[i] == hook) return;
  }
  if (g_host.hookCount < kMaxHooks) g_host.hooks[g_host.hookCount++] = hook;
}

void RegisterProgramWindow(HWND window) {
  if (g_host.windowCount < kMaxWindows) g_host.windows[g_host.windowCount++] = window;
}

void ExitProgram(int code) {
  for (int i = g_host.windowCount - 1; i >= 0; --i) {
    if (IsWindow(g_host.windows[i])) DestroyWindow(g_host.windows[i]);
  }
  g_host.windowCount = 0;
  int count = g_host.hookCount;
  g_host.hookCount = 0;
  for (int i = 0; i < count; ++i) g_host.hooks[i]();
  g_host.executableName.Release();
  g_host.executableFolder.Release();
  ExitProcess(static_cast<UINT>(code));
}
