// Reads the windows of other processes for the end-to-end suite, which runs
// natively and cannot call Win32 itself. Prints one record per line, fields
// as key=value separated by tabs, texts in UTF-8 with \t \n \r \\ escaped.
//
//   probe windows [--all]        top-level windows (visible ones unless --all);
//                                message boxes ("#32770") also give text=, buttons=,
//                                enter= (the id of the button that Enter presses) and
//                                icon= (information, warning, error, question, none, or
//                                unknown for an icon that is none of these)
//   probe children HWND          the window's child windows
//   probe focus HWND             focus and activation of the window's thread
//   probe edit HWND              an edit control's text, selection, first visible line
//   probe dpi                    the screen's DPI (LOGPIXELSY)
//   probe input                  the foreground window, the window under the pointer, the
//                                capture, and the modifier keys held (held=shift+alt, ...)
//   probe ink HWND               inkrows=: how many pixel rows the text shown in a
//                                control spans on screen (dark pixels inside its border)
//   probe textink HEIGHT TEXT    lineheight= and inkrows= of TEXT drawn in the window's
//                                font description at character height HEIGHT
//   probe closebox HWND          a screen point on the window's close box
//   probe responds HWND          responds=1 when the window's thread handles a message sent
//                                to it within 5 s (Windows calls a window that does not
//                                "Not responding"), else 0
//   probe press HWND [ID]        posts WM_COMMAND ID (default IDOK) to a dialog
//   probe show HWND CMD          ShowWindow(HWND, CMD), e.g. 6 to minimise
//   probe box FLAGS              shows a message box "probe" with MessageBoxW flags FLAGS
//                                (for the probe's own test); returns when it is closed,
//                                with the id of the button that closed it as its result
//   probe event NAME             exists=1 when a named event of that name exists
//   probe folders                appdata= and temp= as the Windows API reports them
//   probe processes NAME [--end] the processes whose image name is NAME (any case): pid=,
//                                ppid=, parent= (the parent's image name, empty when it has
//                                gone), path= (the executable's full path); with --end each is
//                                ended too (ended=1 once it has gone)
//   probe opentoall FOLDER       lets every account (Everyone) change the folder and what
//                                is in it, as a careless sharing does (its DACL replaced)
//   probe entries                the entries of the user's list of installed programs
//                                (HKCU ...\Uninstall) whose key begins "Fb2kConfig-": key=
//                                and every value, read as Windows' list reads them
//                                (strings as text, numbers in decimal)
//   probe forget                 removes those entries, and the restorers' folder
//                                (%LOCALAPPDATA%\Fb2kConfigRestore) with its files
//   probe run LINE               starts the command line as Windows' list of installed
//                                programs runs an entry's command (CreateProcessW of the
//                                line); pid= of the process, which is not waited for
//   probe handoff INSTALLER FOLDER [SWITCH]  plays the installer that hands its work to
//                                an elevated copy (SWITCH: --elevated-install, the default)
//   probe tree PATH              every entry under PATH: its relative path, attributes,
//                                size and last-write time (UTC fields as stored); none for
//                                a PATH that does not exist; a folder that cannot be listed
//                                is named on stderr and the result is 1
//
// The last line is "probe-end<TAB>result=N", N the exit code: output without
// it comes from a probe that did not run to its end, or never started.
//
//   probe serve                  answers the queries that change nothing (windows,
//                                children, focus, edit, dpi, input, ink, textink, closebox,
//                                responds, event, folders, processes without --end, tree)
//                                one a line from standard input: the arguments in UTF-8,
//                                separated by tabs and escaped as the records are; each
//                                answer ends with its "probe-end" line, which says
//                                served=0 of any other command. It ends at the end of its
//                                input. One served query costs what the start of a
//                                Wine program costs many times over, most of all under qemu.
#include <windows.h>
#include <tlhelp32.h>
#include <shellapi.h>
#include <shlobj.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "probe_fields.h"

namespace {

// How the probe asks another process's window for what only it knows. Not
// SMTO_ABORTIFHUNG: Wine calls a thread hung when it has not asked for a
// message for 5 s and is not waiting for one, which is exactly an installer
// that has just shown its box after a long step and not yet entered the
// box's message loop; the question then fails at once (seen as a box read
// with no icon). An emulated 32-bit program may also take more than a
// second or two to answer on a loaded machine.
bool Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* answer) {
  return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 10000, answer) != 0;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                              0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n,
                      nullptr, nullptr);
  return out;
}

std::wstring Wide(const char* utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &out[0], n);
  return out;
}

// WM_GETTEXT across processes without hanging on a busy window.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!Ask(window, WM_GETTEXTLENGTH, 0, 0, &length)) return std::wstring();
  std::vector<wchar_t> buffer(length + 2, L'\0');
  DWORD_PTR got = 0;
  Ask(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), &got);
  return std::wstring(buffer.data());
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::string Hex(unsigned long long value) {
  char text[32];
  snprintf(text, sizeof text, "0x%llx", value);
  return text;
}

std::string HandleText(HWND window) {
  return Hex(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
}

HWND ParseHandle(const char* text) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(text, nullptr, 0)));
}

std::string RectText(const RECT& r) {
  char text[96];
  snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
  return text;
}

void Field(std::string& line, const char* key, const std::string& value) {
  if (!line.empty()) line += '\t';
  line += key;
  line += '=';
  line += value;
}

void Field(std::string& line, const char* key, long long value) {
  Field(line, key, std::to_string(value));
}

void Emit(const std::string& line) {
  fwrite(line.data(), 1, line.size(), stdout);
  fputc('\n', stdout);
}

// The pixels (0x00RRGGBB, top-down rows) that `paint` leaves in a fresh
// width x height 32-bit picture.
template <typename Paint>
std::vector<DWORD> Pixels(int width, int height, Paint paint) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory && picture) {
    HGDIOBJ old = SelectObject(memory, picture);
    paint(memory);
    GdiFlush();
    const DWORD* first = static_cast<const DWORD*>(bits);
    pixels.assign(first, first + static_cast<size_t>(width) * height);
    for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
    SelectObject(memory, old);
  }
  if (picture) DeleteObject(picture);
  if (memory) DeleteDC(memory);
  return pixels;
}

std::vector<DWORD> IconOn(HICON icon, int width, int height, COLORREF background) {
  return Pixels(width, height, [&](HDC dc) {
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  });
}

// Whether the screen shows `icon` where `shot` was taken: every pixel that the
// icon covers fully (the same on black and on white) is on the screen as drawn.
bool ShowsIcon(const std::vector<DWORD>& shot, HICON icon, int width, int height) {
  std::vector<DWORD> onBlack = IconOn(icon, width, height, RGB(0, 0, 0));
  std::vector<DWORD> onWhite = IconOn(icon, width, height, RGB(255, 255, 255));
  if (onBlack.size() != shot.size() || onWhite.size() != shot.size()) return false;
  size_t covered = 0;
  for (size_t i = 0; i < shot.size(); ++i) {
    if (onBlack[i] != onWhite[i]) continue;
    ++covered;
    if (shot[i] != onBlack[i]) return false;
  }
  return covered > 0;
}

// Which standard icon an SS_ICON static control of another process shows.
// Windows shares the standard icons between processes, so the control holds
// the very handle LoadIcon gives here. Wine loads a copy per process and
// refuses GetIconInfo on another process's icon (ERROR_INVALID_CURSOR_HANDLE),
// so there the control's pixels on the screen are compared with this
// process's drawing of each standard icon, at the control's size.
std::string StandardIconOf(HWND iconControl) {
  struct StandardIcon {
    const char* name;
    LPCSTR id;
  };
  static const StandardIcon kIcons[] = {{"information", IDI_INFORMATION},
                                        {"warning", IDI_WARNING},
                                        {"error", IDI_ERROR},
                                        {"question", IDI_QUESTION}};
  DWORD_PTR shown = 0;
  bool answered = Ask(iconControl, STM_GETICON, 0, 0, &shown);
  if (!IsWindowVisible(iconControl)) return "none";
  // A control that did not answer still shows what it holds: its pixels
  // decide below. Only an answer of no icon means none.
  if (answered) {
    if (!shown) return "none";
    for (const StandardIcon& icon : kIcons) {
      if (reinterpret_cast<HICON>(shown) == LoadIconA(nullptr, icon.id)) return icon.name;
    }
  }
  // A box that has just appeared may not be painted, placed or mapped yet
  // (on a loaded machine the full suite once saw no match for 3 s): place and
  // pixels are read afresh each time, for up to 10 s. A box that is on the
  // screen matches at the first reading.
  // A box that another window covers shows that window's pixels: after the
  // first reading that matches nothing, the box is raised, without taking
  // the activation, and read again.
  // Pixels are not read while the box or its icon control still has an
  // update region: the screen then shows what was there before, which may be
  // the icon of a box that has just closed at the same place. An empty update
  // region does not make the frame be on the screen yet (Wine puts it there
  // later), so the harness asks about boxes with a probe started for the
  // question (ProbeText in tests/e2e/e2e_support.cpp).
  const HWND box = GetAncestor(iconControl, GA_ROOT);
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (attempt > 0) Sleep(50);
    if (attempt == 1) {
      SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (GetUpdateRect(iconControl, nullptr, FALSE) || GetUpdateRect(box, nullptr, FALSE)) continue;
    RECT client = {};
    GetClientRect(iconControl, &client);
    POINT origin = {0, 0};
    ClientToScreen(iconControl, &origin);
    int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) return "none";
    std::vector<DWORD> shot = Pixels(width, height, [&](HDC dc) {
      HDC screen = GetDC(nullptr);
      BitBlt(dc, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
      ReleaseDC(nullptr, screen);
    });
    for (const StandardIcon& icon : kIcons) {
      if (ShowsIcon(shot, LoadIconA(nullptr, icon.id), width, height)) return icon.name;
    }
  }
  return "unknown";
}

// The id of the button that Enter presses in a dialog, chosen as the dialog
// manager chooses it: the focused control when it is the default push
// button, else the dialog's default id, else IDOK.
int EnterButton(HWND dialog) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  HWND focus = nullptr;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) focus = info.hwndFocus;
  if (focus && IsChild(dialog, focus) && _wcsicmp(ClassOf(focus).c_str(), L"Button") == 0 &&
      (GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    return GetDlgCtrlID(focus);
  }
  DWORD_PTR defId = 0;
  if (Ask(dialog, DM_GETDEFID, 0, 0, &defId) && HIWORD(defId) == DC_HASDEFID) return LOWORD(defId);
  return IDOK;
}

// A message box's text, its visible buttons as id:text, the button that
// Enter presses, and its icon.
void DescribeBox(HWND box, std::string& line) {
  std::string buttons;
  std::string icon = "none";
  HWND child = nullptr;
  while ((child = FindWindowExW(box, child, nullptr, nullptr)) != nullptr) {
    int id = GetDlgCtrlID(child);
    std::wstring cls = ClassOf(child);
    if (id == 0xFFFF) Field(line, "text", EscapeField(Utf8(TextOf(child))));
    if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
      if (!buttons.empty()) buttons += '|';
      buttons += std::to_string(id) + ":" + EscapeField(Utf8(TextOf(child)));
    }
    if (_wcsicmp(cls.c_str(), L"Static") == 0 &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      icon = StandardIconOf(child);
    }
  }
  Field(line, "buttons", buttons);
  Field(line, "enter", EnterButton(box));
  Field(line, "icon", icon);
}

BOOL CALLBACK ListWindow(HWND window, LPARAM all) {
  if (!all && !IsWindowVisible(window)) return TRUE;
  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(window, &pid);
  RECT rect = {};
  GetWindowRect(window, &rect);
  std::string line;
  std::wstring cls = ClassOf(window);
  wchar_t title[512] = {};
  GetWindowTextW(window, title, 512);
  Field(line, "hwnd", HandleText(window));
  Field(line, "pid", pid);
  Field(line, "tid", tid);
  Field(line, "class", EscapeField(Utf8(cls)));
  Field(line, "title", EscapeField(Utf8(title)));
  Field(line, "visible", IsWindowVisible(window) ? 1 : 0);
  Field(line, "enabled", IsWindowEnabled(window) ? 1 : 0);
  Field(line, "rect", RectText(rect));
  POINT client = {0, 0};
  ClientToScreen(window, &client);
  Field(line, "client", std::to_string(client.x) + "," + std::to_string(client.y));
  Field(line, "style", Hex(static_cast<ULONG>(GetWindowLongW(window, GWL_STYLE))));
  Field(line, "exstyle", Hex(static_cast<ULONG>(GetWindowLongW(window, GWL_EXSTYLE))));
  Field(line, "owner", HandleText(GetWindow(window, GW_OWNER)));
  Field(line, "topmost", (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0);
  Field(line, "iconic", IsIconic(window) ? 1 : 0);
  Field(line, "foreground", GetForegroundWindow() == window ? 1 : 0);
  if (cls == L"#32770") DescribeBox(window, line);
  Emit(line);
  return TRUE;
}

int Windows(bool all) {
  EnumWindows(ListWindow, all ? 1 : 0);
  return 0;
}

int Children(HWND parent) {
  HWND child = nullptr;
  while ((child = FindWindowExW(parent, child, nullptr, nullptr)) != nullptr) {
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    std::string line;
    Field(line, "hwnd", HandleText(child));
    Field(line, "id", GetDlgCtrlID(child));
    Field(line, "class", EscapeField(Utf8(ClassOf(child))));
    Field(line, "text", EscapeField(Utf8(TextOf(child))));
    Field(line, "rect", RectText(rect));
    Field(line, "style", Hex(static_cast<ULONG>(GetWindowLongW(child, GWL_STYLE))));
    Field(line, "exstyle", Hex(static_cast<ULONG>(GetWindowLongW(child, GWL_EXSTYLE))));
    Field(line, "visible", IsWindowVisible(child) ? 1 : 0);
    Field(line, "enabled", IsWindowEnabled(child) ? 1 : 0);
    Emit(line);
  }
  return 0;
}

int Focus(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  DWORD tid = GetWindowThreadProcessId(window, nullptr);
  if (!GetGUIThreadInfo(tid, &info)) return 1;
  std::string line;
  Field(line, "focus", HandleText(info.hwndFocus));
  Field(line, "focusid", info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0);
  Field(line, "focusclass", EscapeField(Utf8(info.hwndFocus ? ClassOf(info.hwndFocus) : L"")));
  Field(line, "active", HandleText(info.hwndActive));
  Field(line, "foreground", HandleText(GetForegroundWindow()));
  Emit(line);
  return 0;
}

int Edit(HWND edit) {
  DWORD_PTR start = 0, end = 0, first = 0, lines = 0;
  DWORD from = 0, to = 0;
  Ask(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to), &start);
  Ask(edit, EM_GETFIRSTVISIBLELINE, 0, 0, &first);
  Ask(edit, EM_GETLINECOUNT, 0, 0, &lines);
  Ask(edit, EM_GETLIMITTEXT, 0, 0, &end);
  std::string line;
  Field(line, "selstart", from);
  Field(line, "selend", to);
  Field(line, "firstline", static_cast<long long>(first));
  Field(line, "lines", static_cast<long long>(lines));
  Field(line, "limit", static_cast<long long>(end));
  // The distance between the first two lines: the font's line height.
  DWORD_PTR secondLine = 0, firstAt = 0, secondAt = 0;
  if (lines > 1 && Ask(edit, EM_LINEINDEX, 1, 0, &secondLine) &&
      Ask(edit, EM_POSFROMCHAR, 0, 0, &firstAt) && Ask(edit, EM_POSFROMCHAR, secondLine, 0, &secondAt)) {
    Field(line, "linestep", static_cast<short>(HIWORD(secondAt)) - static_cast<short>(HIWORD(firstAt)));
  }
  Field(line, "text", EscapeField(Utf8(TextOf(edit))));
  Emit(line);
  return 0;
}

int Dpi() {
  HDC screen = GetDC(nullptr);
  std::string line;
  Field(line, "dpi", GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  Emit(line);
  return 0;
}

// The desktop's input state as this prefix sees it: the foreground window,
// the window under the mouse, and which modifier keys count as held.
int Input() {
  POINT cursor = {};
  GetCursorPos(&cursor);
  std::string line;
  Field(line, "foreground", HandleText(GetForegroundWindow()));
  Field(line, "underpointer", HandleText(WindowFromPoint(cursor)));
  Field(line, "pointer", std::to_string(cursor.x) + "," + std::to_string(cursor.y));
  Field(line, "capture", HandleText(GetCapture()));
  const struct {
    const char* name;
    int key;
  } modifiers[] = {{"shift", VK_SHIFT}, {"ctrl", VK_CONTROL}, {"alt", VK_MENU}, {"win", VK_LWIN}};
  std::string held;
  for (const auto& m : modifiers) {
    if (GetAsyncKeyState(m.key) & 0x8000) held += std::string(held.empty() ? "" : "+") + m.name;
  }
  Field(line, "held", held);
  Emit(line);
  return 0;
}

// The rows of a 32-bit top-down bitmap that hold dark pixels (text ink):
// the first one and how many from it to the last one.
void InkRows(const DWORD* pixels, int width, int height, int* top, int* rows) {
  int first = -1, last = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      DWORD p = pixels[y * width + x];
      if ((p & 0xFF) < 0x80 && (p >> 8 & 0xFF) < 0x80 && (p >> 16 & 0xFF) < 0x80) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  *top = first;
  *rows = first < 0 ? 0 : last - first + 1;
}

// The ink of the text that a control shows on screen, inside its borders.
int Ink(HWND control) {
  RECT rect = {};
  GetWindowRect(control, &rect);
  int inset = 6;
  int width = rect.right - rect.left - 2 * inset, height = rect.bottom - rect.top - 2 * inset;
  std::vector<DWORD> shot = Pixels(width, height, [&](HDC dc) {
    HDC screen = GetDC(nullptr);
    BitBlt(dc, 0, 0, width, height, screen, rect.left + inset, rect.top + inset, SRCCOPY);
    ReleaseDC(nullptr, screen);
  });
  int top = 0, rows = 0;
  if (!shot.empty()) InkRows(shot.data(), width, height, &top, &rows);
  std::string line;
  Field(line, "inkrows", rows);
  Emit(line);
  return 0;
}

// The line height and the ink of a text in a font of the given character
// height (lfHeight -HEIGHT, weight 400, DEFAULT_CHARSET, PROOF_QUALITY), drawn
// as a button draws its text.
int TextInk(int height, const std::wstring& text) {
  LOGFONTW description = {};
  description.lfHeight = -height;
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfQuality = PROOF_QUALITY;
  HFONT font = CreateFontIndirectW(&description);
  int width = height * 20, canvasHeight = height * 3;
  TEXTMETRICW metrics = {};
  std::vector<DWORD> drawn = Pixels(width, canvasHeight, [&](HDC dc) {
    PatBlt(dc, 0, 0, width, canvasHeight, WHITENESS);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsW(dc, &metrics);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT all = {0, 0, width, canvasHeight};
    std::wstring copy = text;
    DrawTextW(dc, &copy[0], -1, &all, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SelectObject(dc, old);
  });
  DeleteObject(font);
  int top = 0, rows = 0;
  if (!drawn.empty()) InkRows(drawn.data(), width, canvasHeight, &top, &rows);
  std::string line;
  Field(line, "lineheight", metrics.tmHeight);
  Field(line, "inkrows", rows);
  Emit(line);
  return 0;
}

int CloseBox(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  // Search the caption band from the right for the point that hit-tests as the close box.
  for (int y = rect.top + 2; y < rect.top + 60 && y < rect.bottom; y += 2) {
    for (int x = rect.right - 2; x > rect.right - 80 && x > rect.left; x -= 2) {
      DWORD_PTR hit = 0;
      Ask(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), &hit);
      if (hit == HTCLOSE) {
        std::string line;
        Field(line, "x", x);
        Field(line, "y", y);
        Emit(line);
        return 0;
      }
    }
  }
  return 1;
}

int Press(HWND dialog, int id) {
  return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) ? 0 : 1;
}

int Responds(HWND window) {
  DWORD_PTR result = 0;
  LRESULT answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  std::string line;
  Field(line, "responds", answered ? 1 : 0);
  Emit(line);
  return 0;
}

int Event(const char* nameUtf8) {
  HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, Wide(nameUtf8).c_str());
  std::string line;
  Field(line, "exists", event ? 1 : 0);
  Emit(line);
  if (event) CloseHandle(event);
  return 0;
}

// Does what an installer does when it hands its work to an elevated copy:
// makes the handoff event and the claim, starts `installer` with the private
// switch, a token and the folder, and waits for the event (or the copy's
// end); then waits for the copy to end and reports its exit code.
int Handoff(const std::wstring& installer, const std::wstring& folder, const std::wstring& switchName) {
  wchar_t token[33];
  swprintf(token, 33, L"%08lx%08lx0e2e0e2e%08lx", GetCurrentProcessId(), GetTickCount(),
           static_cast<unsigned long>(GetCurrentThreadId()));
  std::wstring event = std::wstring(L"foobar2000_配置安装器_") + token;
  HANDLE handoff = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
  HANDLE claim = CreateSemaphoreW(nullptr, 1, 1, (event + L"-claim").c_str());
  std::wstring line = L"\"" + installer + L"\" " + switchName + L" " + token + L" \"" + folder + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!handoff || !claim ||
      !CreateProcessW(installer.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 1;
  }
  HANDLE both[2] = {handoff, process.hProcess};
  WaitForMultipleObjects(2, both, FALSE, 120000);
  std::string record;
  Field(record, "handedover", WaitForSingleObject(handoff, 0) == WAIT_OBJECT_0 ? 1 : 0);
  WaitForSingleObject(process.hProcess, 600000);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &code);
  Field(record, "exit", static_cast<int>(code));
  Emit(record);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(claim);
  CloseHandle(handoff);
  return 0;
}

int Entries(bool remove = false) {
  const wchar_t kUninstall[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  HKEY list = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstall, 0, KEY_READ, &list) != ERROR_SUCCESS) return 0;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = 256;
    if (RegEnumKeyExW(list, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (wcsncmp(name, L"Fb2kConfig-", 11) != 0) continue;
    if (remove) {
      if (RegDeleteKeyW(list, name) == ERROR_SUCCESS) --i;
      continue;
    }
    HKEY entry = nullptr;
    if (RegOpenKeyExW(list, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
    std::string line;
    Field(line, "key", EscapeField(Utf8(name)));
    for (DWORD v = 0;; ++v) {
      wchar_t valueName[256];
      DWORD valueNameLength = 256;
      BYTE data[4096] = {};
      DWORD type = 0, size = sizeof data - sizeof(wchar_t);
      if (RegEnumValueW(entry, v, valueName, &valueNameLength, nullptr, &type, data, &size) !=
          ERROR_SUCCESS) {
        break;
      }
      std::string value;
      if (type == REG_SZ || type == REG_EXPAND_SZ) {
        value = EscapeField(Utf8(reinterpret_cast<const wchar_t*>(data)));
      } else if (type == REG_DWORD) {
        value = std::to_string(*reinterpret_cast<const DWORD*>(data));
      } else {
        value = "type" + std::to_string(type);
      }
      Field(line, Utf8(valueName).c_str(), value);
    }
    RegCloseKey(entry);
    Emit(line);
  }
  RegCloseKey(list);
  return 0;
}

int Forget() {
  Entries(true);
  wchar_t local[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, local, CSIDL_LOCAL_APPDATA, FALSE)) return 1;
  std::wstring folder = std::wstring(local) + L"\\Fb2kConfigRestore";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
  return 0;
}

int Run(const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 1;
  }
  std::string record;
  Field(record, "pid", static_cast<long long>(process.dwProcessId));
  Emit(record);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

// Whether another program may rename the folder now: it is renamed and, when
// that worked, renamed back.
int OpenToAll(const std::wstring& folder) {
  // Everyone: full control, inherited by the folders and files in it.
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = const_cast<wchar_t*>(L"Everyone");
  PACL dacl = nullptr;
  DWORD error = SetEntriesInAclW(1, &access, nullptr, &dacl);
  if (error == ERROR_SUCCESS) {
    error = SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    LocalFree(dacl);
  }
  std::string record;
  Field(record, "error", static_cast<long long>(error));
  Emit(record);
  return error == ERROR_SUCCESS ? 0 : 1;
}

int TryRename(const std::wstring& path) {
  std::wstring moved = path + L"-moved";
  BOOL ok = MoveFileW(path.c_str(), moved.c_str());
  DWORD error = ok ? 0 : GetLastError();
  if (ok && !MoveFileW(moved.c_str(), path.c_str())) return 1;
  std::string record;
  Field(record, "renamed", ok ? 1 : 0);
  Field(record, "error", static_cast<long long>(error));
  Emit(record);
  return 0;
}

std::string ImagePath(DWORD id) {
  using Query = BOOL(WINAPI*)(HANDLE, DWORD, wchar_t*, DWORD*);
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameW")));
  HANDLE process = OpenProcess(0x1000 /* PROCESS_QUERY_LIMITED_INFORMATION */, FALSE, id);
  if (!query || !process) return "";
  wchar_t path[32768];
  DWORD size = 32768;
  bool read = query(process, 0, path, &size) != 0;
  CloseHandle(process);
  return read ? Utf8(std::wstring(path, size)) : "";
}

int Processes(const char* nameUtf8, bool end) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 1;
  std::vector<PROCESSENTRY32W> all;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    all.push_back(entry);
  }
  CloseHandle(snapshot);
  std::wstring name = Wide(nameUtf8);
  for (const PROCESSENTRY32W& p : all) {
    if (_wcsicmp(p.szExeFile, name.c_str()) != 0) continue;
    std::string line;
    Field(line, "pid", static_cast<long long>(p.th32ProcessID));
    Field(line, "ppid", static_cast<long long>(p.th32ParentProcessID));
    std::string parent;
    for (const PROCESSENTRY32W& q : all) {
      if (q.th32ProcessID == p.th32ParentProcessID) parent = Utf8(q.szExeFile);
    }
    Field(line, "parent", EscapeField(parent));
    Field(line, "path", EscapeField(ImagePath(p.th32ProcessID)));
    if (end) {
      HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.th32ProcessID);
      bool ended = process && TerminateProcess(process, 0) &&
                   WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
      if (process) CloseHandle(process);
      Field(line, "ended", ended ? 1 : 0);
    }
    Emit(line);
  }
  return 0;
}

int Folders() {
  wchar_t appData[MAX_PATH] = {};
  wchar_t temp[MAX_PATH + 1] = {};
  SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
  GetTempPathW(MAX_PATH, temp);
  std::string line;
  Field(line, "appdata", EscapeField(Utf8(appData)));
  Field(line, "temp", EscapeField(Utf8(temp)));
  Emit(line);
  return 0;
}

// False when a folder that exists could not be listed: its entries would be
// missing from the answer.
bool Tree(const std::wstring& root, const std::wstring& relative) {
  std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (relative.empty() && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
      return true;
    }
    fprintf(stderr, "tree: %s cannot be listed: error %lu\n", Utf8(folder).c_str(), error);
    return false;
  }
  bool complete = true;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    SYSTEMTIME written = {};
    FileTimeToSystemTime(&found.ftLastWriteTime, &written);
    char when[32];
    snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", written.wYear, written.wMonth,
             written.wDay, written.wHour, written.wMinute, written.wSecond);
    std::string line;
    Field(line, "path", EscapeField(Utf8(path)));
    Field(line, "attrs", Hex(found.dwFileAttributes));
    Field(line, "size", static_cast<long long>(
                            (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) |
                            found.nFileSizeLow));
    Field(line, "written", when);
    Emit(line);
    bool folderEntry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (folderEntry && !link && !Tree(root, path)) complete = false;
  } while (FindNextFileW(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    fprintf(stderr, "tree: %s listed only in part: error %lu\n", Utf8(folder).c_str(), error);
    return false;
  }
  return complete;
}


// Whether `serve` answers the command: it changes nothing, so that a query
// cut short by the server's end can be asked again of a probe of its own.
bool IsServed(int argc, char** argv) {
  static const char* const kQueries[] = {"windows", "children", "focus",    "edit",
                                         "dpi",     "input",    "ink",      "textink",
                                         "closebox", "responds", "event",   "folders",
                                         "processes", "tree"};
  if (argc < 2) return false;
  if (!strcmp(argv[1], "processes") && argc > 3 && !strcmp(argv[3], "--end")) return false;
  for (const char* query : kQueries) {
    if (!strcmp(argv[1], query)) return true;
  }
  return false;
}

int Dispatch(int argc, char** argv);

// The command's output, then its closing line; flushed, since the reader
// waits for it.
int Answer(int argc, char** argv) {
  int result = Dispatch(argc, argv);
  std::string end = "probe-end";
  Field(end, "result", result);
  Emit(end);
  fflush(stdout);
  fflush(stderr);
  return result;
}

int Serve() {
  _setmode(_fileno(stdin), _O_BINARY);
  std::string line;
  for (int c = getchar();; c = getchar()) {
    if (c != EOF && c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      std::vector<std::string> args = {"probe"};
      size_t start = 0;
      for (;;) {
        size_t tab = line.find('\t', start);
        args.push_back(UnescapeField(line.substr(start, tab == std::string::npos ? tab : tab - start)));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(&arg[0]);
      const int argc = static_cast<int>(argv.size());
      if (IsServed(argc, argv.data())) {
        Answer(argc, argv.data());
      } else {
        Emit("probe-end\tresult=2\tserved=0");
        fflush(stdout);
      }
    }
    line.clear();
    if (c == EOF) return 0;
  }
}

int Dispatch(int argc, char** argv) {
  const char* command = argv[1];
  int result = 2;
  if (!strcmp(command, "windows")) result = Windows(argc > 2 && !strcmp(argv[2], "--all"));
  else if (!strcmp(command, "children") && argc > 2) result = Children(ParseHandle(argv[2]));
  else if (!strcmp(command, "focus") && argc > 2) result = Focus(ParseHandle(argv[2]));
  else if (!strcmp(command, "edit") && argc > 2) result = Edit(ParseHandle(argv[2]));
  else if (!strcmp(command, "dpi")) result = Dpi();
  else if (!strcmp(command, "input")) result = Input();
  else if (!strcmp(command, "ink") && argc > 2) result = Ink(ParseHandle(argv[2]));
  else if (!strcmp(command, "textink") && argc > 3) result = TextInk(atoi(argv[2]), Wide(argv[3]));
  else if (!strcmp(command, "closebox") && argc > 2) result = CloseBox(ParseHandle(argv[2]));
  else if (!strcmp(command, "responds") && argc > 2) result = Responds(ParseHandle(argv[2]));
  else if (!strcmp(command, "press") && argc > 2)
    result = Press(ParseHandle(argv[2]), argc > 3 ? atoi(argv[3]) : IDOK);
  else if (!strcmp(command, "box") && argc > 2)
    result = MessageBoxW(nullptr, L"probe", L"probe", strtoul(argv[2], nullptr, 0));
  else if (!strcmp(command, "event") && argc > 2) result = Event(argv[2]);
  else if (!strcmp(command, "show") && argc > 3)
    result = ShowWindowAsync(ParseHandle(argv[2]), atoi(argv[3])) ? 0 : 1;
  else if (!strcmp(command, "folders")) result = Folders();
  else if (!strcmp(command, "tryrename") && argc > 2) result = TryRename(Wide(argv[2]));
  else if (!strcmp(command, "opentoall") && argc > 2) result = OpenToAll(Wide(argv[2]));
  else if (!strcmp(command, "handoff") && argc > 3)
    result = Handoff(Wide(argv[2]), Wide(argv[3]), Wide(argc > 4 ? argv[4] : "--elevated-install"));
  else if (!strcmp(command, "entries")) result = Entries();
  else if (!strcmp(command, "forget")) result = Forget();
  else if (!strcmp(command, "run") && argc > 2) result = Run(Wide(argv[2]));
  else if (!strcmp(command, "processes") && argc > 2)
    result = Processes(argv[2], argc > 3 && !strcmp(argv[3], "--end"));
  else if (!strcmp(command, "tree") && argc > 2) result = Tree(Wide(argv[2]), L"") ? 0 : 1;
  return result;
}

}  // namespace

int main() {
  // Places and sizes in the screen's own pixels, whatever the display scale.
  // (Vista's call: the project's headers are Windows XP's.)
  using SetAware = BOOL(WINAPI*)();
  if (auto setAware = reinterpret_cast<SetAware>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDPIAware")))) {
    setAware();
  }
  // The arguments as UTF-8, whatever the ANSI code page.
  int argc = 0;
  wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> utf8Args;
  for (int i = 0; i < argc; ++i) utf8Args.push_back(Utf8(wideArgs[i]));
  std::vector<char*> argvStorage;
  for (std::string& arg : utf8Args) argvStorage.push_back(&arg[0]);
  char** argv = argvStorage.data();
  if (argc < 2) return 2;
  if (argc == 2 && !strcmp(argv[1], "serve")) return Serve();
  return Answer(argc, argv);
}
