#include "host/process/desktop_start.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlobj.h>

#include "host/text/path_chars.h"
#include "host/text/wide_text.h"

namespace {

// The program's folder, ending with a backslash so that a drive's root is
// its root and not the drive's current folder.
Text FolderOf(TextRef program) { return JoinPath(ParentFolder(program), ""); }

// A BSTR that goes with its owner; calls into another process need real
// ones.
struct HeldBstr {
  BSTR s;
  explicit HeldBstr(TextRef text) : s(SysAllocString(WideText(text).Str())) {}
  ~HeldBstr() { SysFreeString(s); }
};

// The objects on the way from the shell's window list to its application
// object, each released once the call is made.
enum Step { kWindows, kDesktop, kProvider, kBrowser, kView, kBackground, kFolderView, kApplication,
            kShell, kSteps };

bool ShellExecuteOnDesktop(IUnknown** held, TextRef program) {
  VARIANT none;
  VariantInit(&none);
  long window = 0;
  void** out = reinterpret_cast<void**>(held);
  // The desktop's window, its browser's active view, the view's dispatch
  // object and the shell application behind it.
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                              &out[kWindows])) ||
      static_cast<IShellWindows*>(held[kWindows])
              ->FindWindowSW(&none, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                             reinterpret_cast<IDispatch**>(&held[kDesktop])) != S_OK ||
      FAILED(held[kDesktop]->QueryInterface(IID_IServiceProvider, &out[kProvider])) ||
      FAILED(static_cast<IServiceProvider*>(held[kProvider])
                 ->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, &out[kBrowser])) ||
      FAILED(static_cast<IShellBrowser*>(held[kBrowser])
                 ->QueryActiveShellView(reinterpret_cast<IShellView**>(&held[kView]))) ||
      FAILED(static_cast<IShellView*>(held[kView])
                 ->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, &out[kBackground])) ||
      FAILED(held[kBackground]->QueryInterface(IID_IShellFolderViewDual, &out[kFolderView])) ||
      FAILED(static_cast<IShellFolderViewDual*>(held[kFolderView])
                 ->get_Application(reinterpret_cast<IDispatch**>(&held[kApplication]))) ||
      FAILED(held[kApplication]->QueryInterface(IID_IShellDispatch2, &out[kShell]))) {
    return false;
  }
  HeldBstr file(program);
  HeldBstr folder(FolderOf(program));
  VARIANT directory;
  VariantInit(&directory);
  directory.vt = VT_BSTR;
  directory.bstrVal = folder.s;
  VARIANT show;
  VariantInit(&show);
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  return file.s && folder.s &&
         SUCCEEDED(static_cast<IShellDispatch2*>(held[kShell])
                       ->ShellExecute(file.s, none, directory, none, show));
}

}  // namespace

StartRoute StartRouteFor(bool read, TOKEN_ELEVATION_TYPE type, ShellRights shell) {
  // Only a full token that has a limited twin runs above the desktop, and
  // only when the desktop's shell itself runs with less: a token without a
  // twin (a standard user, or an administrator without consent prompts) is
  // what the desktop has too. Without a shell window there is no desktop
  // to ask: a program started directly would inherit the raised rights, so
  // the user starts it.
  // A shell of another account starts the program as the desktop's user;
  // started directly it would run as this process's account.
  if (shell == ShellRights::kAnotherUser) return StartRoute::kThroughDesktop;
  bool raised = read && type == TokenElevationTypeFull;
  if (!raised || shell == ShellRights::kRaised) return StartRoute::kDirect;
  return shell == ShellRights::kNormal ? StartRoute::kThroughDesktop : StartRoute::kByHand;
}

namespace {

// One piece of the process's token (GetTokenInformation) into `out`.
bool ReadToken(HANDLE process, TOKEN_INFORMATION_CLASS what, void* out, DWORD size) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
  bool read = GetTokenInformation(token, what, out, size, &size) != 0;
  CloseHandle(token);
  return read;
}

bool ReadElevationType(HANDLE process, TOKEN_ELEVATION_TYPE* type) {
  return ReadToken(process, TokenElevationType, type, sizeof *type);
}

// The account of the process's token, read into `buffer`; null when it
// cannot be read.
struct TokenUserBuffer {
  alignas(8) BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
};
PSID ReadTokenUser(HANDLE process, TokenUserBuffer& buffer) {
  if (!ReadToken(process, TokenUser, buffer.bytes, sizeof buffer.bytes)) return nullptr;
  return reinterpret_cast<TOKEN_USER*>(buffer.bytes)->User.Sid;
}

ShellRights DesktopShellRights() {
  DWORD id = 0;
  HWND shell = GetShellWindow();
  if (!shell || !GetWindowThreadProcessId(shell, &id)) return ShellRights::kNone;
  // PROCESS_QUERY_LIMITED_INFORMATION from Vista on, which reads a raised
  // shell too; Windows XP knows only PROCESS_QUERY_INFORMATION.
  HANDLE process = OpenProcess(0x1000, FALSE, id);
  if (!process) process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id);
  // The user can always read the token of its own shell: one that cannot be
  // read is taken for another account's, whose shell starts the program as
  // the desktop's user all the same.
  TokenUserBuffer own, shellUser;
  PSID ownSid = ReadTokenUser(GetCurrentProcess(), own);
  PSID shellSid = process ? ReadTokenUser(process, shellUser) : nullptr;
  bool sameUser = ownSid && shellSid && EqualSid(ownSid, shellSid);
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  bool read = sameUser && ReadElevationType(process, &type);
  if (process) CloseHandle(process);
  if (!sameUser) return ShellRights::kAnotherUser;
  return read && type == TokenElevationTypeFull ? ShellRights::kRaised : ShellRights::kNormal;
}

}  // namespace

StartRoute ThisProcessStartRoute() {
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  bool read = ReadElevationType(GetCurrentProcess(), &type);
  return StartRouteFor(read, type, DesktopShellRights());
}

bool StartDirectly(TextRef program) {
  WideText path(program);
  // The command line is the program's path alone, quoted: a path with a
  // space would otherwise reach the program as arguments.
  wchar_t line[MAX_PATH + 3];
  int length = 0;
  while (path.Str()[length]) ++length;
  if (length == 0 || length >= MAX_PATH) return false;
  line[0] = L'"';
  for (int i = 0; i < length; ++i) line[i + 1] = path.Str()[i];
  line[length + 1] = L'"';
  line[length + 2] = 0;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(path.Str(), line, nullptr, nullptr, FALSE, 0, nullptr,
                      WideText(FolderOf(program)).Str(), &startup, &started)) {
    return false;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

bool StartThroughDesktop(TextRef program) {
  // The shell's objects live in another process; this thread joins a
  // single-threaded apartment for the calls, as a window's thread does.
  bool joined = SUCCEEDED(CoInitialize(nullptr));
  IUnknown* held[kSteps] = {};
  bool started = ShellExecuteOnDesktop(held, program);
  for (IUnknown* object : held) {
    if (object) object->Release();
  }
  if (joined) CoUninitialize();
  return started;
}
