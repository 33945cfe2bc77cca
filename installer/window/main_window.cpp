#include "installer/window/main_window.h"

#include "host/process/program.h"
#include "host/text/wide_text.h"
#include "host/ui/messages.h"
#include "installer/install/install_scheme.h"
#include "installer/program_state.h"
#include "installer/startup_gate.h"
#include "installer/variant.h"
#include "installer/window/window_layout.h"

namespace {

constexpr wchar_t kWindowClass[] = L"Fb2kConfigInstaller";
constexpr int kIdDescription = 101;
constexpr int kIdInstall = 102;
constexpr int kIdCancel = 103;

struct WindowState {
  HFONT descriptionFont;
  HFONT buttonFont;
  HWND focusBeforeDeactivation;
  bool loopRunning;
  bool installing;  // from BeginInstalling on
};

WindowState g_state;

[[noreturn]] void FailWindow() { ExitProcess(static_cast<UINT>(-1)); }

HFONT CreateControlFont(int height) {
  LOGFONTW font = {};
  font.lfHeight = -height;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = PROOF_QUALITY;
  return CreateFontIndirectW(&font);
}

// A Unicode control: its text converted from code page 936.
HWND CreateControl(DWORD exStyle, const wchar_t* className, TextRef text, DWORD style,
                   const ControlBox& box, int id, HFONT font) {
  WideText wideText(text);
  HWND control = CreateWindowExW(exStyle, className, wideText.Str(), style, box.left, box.top,
                                 box.width, box.height, MainWindow().window,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr),
                                 nullptr);
  if (!control) FailWindow();
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// The controls in focus order.
int FocusOrder(HWND (&order)[3]) {
  order[0] = MainWindow().简介编辑框;
  order[1] = MainWindow().安装按钮;
  order[2] = MainWindow().取消按钮;
  return 3;
}

void MoveFocus(HWND from, bool backward) {
  HWND order[3];
  int count = FocusOrder(order);
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (order[i] == from) at = i;
  }
  int next = at < 0 ? (backward ? count - 1 : 0) : (at + (backward ? count - 1 : 1)) % count;
  SetFocus(order[next]);
}

void ClickButton(HWND button) {
  SendMessageW(MainWindow().window, WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

wchar_t LowerAscii(wchar_t c) {
  return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 0x20) : c;
}

// Whether the button's text marks `key` (a letter or digit) with "&".
bool HasAccessKey(HWND button, char key) {
  wchar_t text[64] = {};
  GetWindowTextW(button, text, static_cast<int>(sizeof text / sizeof text[0]));
  for (int i = 0; text[i]; ++i) {
    if (text[i] == L'&') {
      if (text[i + 1] == '&') {
        ++i;
      } else if (LowerAscii(text[i + 1]) == LowerAscii(static_cast<wchar_t>(key))) {
        return true;
      }
    }
  }
  return false;
}

HWND AccessKeyButton(char key) {
  HWND buttons[2] = {MainWindow().安装按钮, MainWindow().取消按钮};
  for (HWND button : buttons) {
    if (IsWindowVisible(button) && IsWindowEnabled(button) && HasAccessKey(button, key)) {
      return button;
    }
  }
  return nullptr;
}

bool IsOurs(HWND window) {
  return window && (window == MainWindow().window || IsChild(MainWindow().window, window));
}

// The buttons' commands, however given: click, Enter, Space, access key.
// The installation ends the program; from its start on the window takes
// no command, while the waits in it let messages through.
void OnInstall() {
  if (g_state.installing) return;
  BeginInstalling();
  InstallScheme();
}
void OnCancel() {
  if (!g_state.installing) CancelInstall();
}

void OnCommand(WPARAM wParam) {
  if (HIWORD(wParam) != BN_CLICKED) return;
  if (LOWORD(wParam) == kIdInstall) OnInstall();
  if (LOWORD(wParam) == kIdCancel) OnCancel();
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(wParam);
      return 0;
    case WM_CLOSE:
      // Esc, the close box and Alt+F4; an installation under way ends the
      // program itself.
      if (g_state.installing) return 0;
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      if (reinterpret_cast<HWND>(lParam) == MainWindow().简介编辑框) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      }
      break;
    case WM_ACTIVATE:
      // Like a dialog: the control that had the focus gets it back.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (IsChild(window, focus)) g_state.focusBeforeDeactivation = focus;
      } else {
        HWND focus = g_state.focusBeforeDeactivation;
        SetFocus(IsWindow(focus) ? focus : MainWindow().简介编辑框);
      }
      return 0;
    case WM_DESTROY:
      if (g_state.loopRunning) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      DeleteObject(g_state.descriptionFont);
      DeleteObject(g_state.buttonFont);
      g_state.descriptionFont = g_state.buttonFont = nullptr;
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int EventKeyCode(WPARAM virtualKey) {
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) {
    return static_cast<int>('0' + (virtualKey - VK_NUMPAD0));
  }
  if (virtualKey == VK_SUBTRACT) return VK_OEM_MINUS;
  if (virtualKey == VK_DECIMAL) return VK_OEM_PERIOD;
  if (virtualKey == VK_DIVIDE) return VK_OEM_2;
  return static_cast<int>(virtualKey);
}

int KeyModifiers(WPARAM virtualKey) {
  int modifiers = 0;
  if (virtualKey != VK_CONTROL && GetKeyState(VK_CONTROL) < 0) modifiers |= kModifierCtrl;
  if (virtualKey != VK_SHIFT && GetKeyState(VK_SHIFT) < 0) modifiers |= kModifierShift;
  if (virtualKey != VK_MENU && GetKeyState(VK_MENU) < 0) modifiers |= kModifierAlt;
  return modifiers;
}

void LoadMainWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"DEFAULT_ICON");
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&windowClass)) FailWindow();

  // The manifest declares the program DPI-aware, so Windows does not stretch
  // the window: it is laid out for the screen's DPI instead.
  const WindowLayout layout = LayoutForDpi(ScreenDpi());
  int left = (GetSystemMetrics(SM_CXSCREEN) - layout.outerWidth) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) - layout.outerHeight) / 2;
  HWND window = CreateWindowExW(0, kWindowClass, L"", WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                                left, top, layout.outerWidth, layout.outerHeight, nullptr,
                                nullptr, instance, nullptr);
  if (!window) FailWindow();
  MainWindow().window = window;
  RegisterProgramWindow(window);
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowClass.hIcon));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowClass.hIconSm));
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);

  g_state.descriptionFont = CreateControlFont(layout.descriptionFontHeight);
  g_state.buttonFont = CreateControlFont(layout.buttonFontHeight);
  if (!g_state.descriptionFont || !g_state.buttonFont) FailWindow();

  const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP;
  Text descriptionText = VariantDescription();
  HWND description = CreateControl(
      WS_EX_CLIENTEDGE, L"EDIT", descriptionText.Str(),
      child | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_READONLY,
      layout.description, kIdDescription, g_state.descriptionFont);
  MainWindow().简介编辑框 = description;
  SendMessageW(description, EM_LIMITTEXT, 0, 0);
  SendMessageW(description, EM_SETSEL, 0, 0);
  SendMessageW(description, EM_SCROLLCARET, 0, 0);

  const DWORD button = child | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE;
  MainWindow().安装按钮 = CreateControl(0, L"BUTTON", "安装(&n)", button, layout.install,
                                          kIdInstall, g_state.buttonFont);
  MainWindow().取消按钮 = CreateControl(0, L"BUTTON", "取消(&q)", button, layout.cancel,
                                          kIdCancel, g_state.buttonFont);
  ShowWindow(description, SW_SHOWNA);
  ShowWindow(MainWindow().安装按钮, SW_SHOWNA);
  ShowWindow(MainWindow().取消按钮, SW_SHOWNA);
  if (!MainWindow().zip压缩.Create(window, layout.archive.left, layout.archive.top,
                                    layout.archive.width, layout.archive.height)) FailWindow();

  OnWindowCreated();
  // The elevated copy was asked to install: it does so at once, unseen.
  if (StartedAsElevatedCopy()) OnInstall();

  if (!IsWindow(window)) return;
  ShowWindow(window, SW_SHOW);
  SetFocus(description);
}

void RunMessageLoop() {
  g_state.loopRunning = true;
  if (!IsWindow(MainWindow().window)) return;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) HandleThreadMessage(message);
}

bool PreTranslateKey(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  if (!IsOurs(message.hwnd)) return false;
  WPARAM key = message.wParam;
  int modifiers = KeyModifiers(key);

  if (key == VK_TAB && (modifiers & ~kModifierShift) == 0) {
    MoveFocus(GetFocus(), modifiers == kModifierShift);
    return true;
  }
  if (key == VK_ESCAPE && modifiers == 0) {
    SendMessageW(MainWindow().window, WM_CLOSE, 0, 0);
    return true;
  }
  bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
  if (letterOrDigit && modifiers == kModifierAlt) {
    HWND button = AccessKeyButton(static_cast<char>(key));
    if (button) {
      ClickButton(button);
      return true;
    }
  }
  // The focused control's key-down event; only the buttons handle it, and
  // they never discard the key.
  if (message.hwnd == MainWindow().安装按钮) {
    OnButtonKey(OnInstall, EventKeyCode(key), modifiers);
  } else if (message.hwnd == MainWindow().取消按钮) {
    OnButtonKey(OnCancel, EventKeyCode(key), modifiers);
  }
  return false;
}

void OnButtonKey(void (*click)(), int keyCode, int modifiers) {
  if (modifiers == 0 && keyCode == VK_RETURN) click();
}

void CancelInstall() { ExitProgram(0); }

void BeginInstalling() {
  g_state.installing = true;
  // The focus is not left on a greyed button, where keys would go nowhere.
  HWND focus = GetFocus();
  if (focus == MainWindow().安装按钮 || focus == MainWindow().取消按钮) {
    SetFocus(MainWindow().简介编辑框);
  }
  EnableWindow(MainWindow().安装按钮, FALSE);
  EnableWindow(MainWindow().取消按钮, FALSE);
}
