#include "maker/report.h"

#include <windows.h>

#include "maker/scheme_texts.h"

namespace {

constexpr wchar_t kTitle[] = L"scheme-maker";

bool IsUsable(HANDLE h) { return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

// The handle that the text goes to, or null for a message box: the standard
// handle when the program was given one (a console program's output, or a
// redirection), else the console of the program that started it.
HANDLE OutputHandle(ReportKind kind) {
  HANDLE standard = GetStdHandle(kind == ReportKind::kDone ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (IsUsable(standard)) return standard;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
  return IsUsable(console) ? console : nullptr;
}

}  // namespace

void Report(ReportKind kind, const std::vector<std::string>& lines) {
  std::string utf8;
  for (const std::string& line : lines) utf8 += (utf8.empty() ? "" : "\r\n") + line;
  std::wstring wide;
  WideFromUtf8(utf8, &wide);
  HANDLE out = OutputHandle(kind);
  DWORD mode = 0;
  if (out && GetConsoleMode(out, &mode)) {
    // A console shows UTF-16 whatever its code page.
    wide += L"\r\n";
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  if (out) {
    // A file or pipe gets UTF-8, without a byte-order mark: the ANSI code
    // page would lose every character of a folder's name that it lacks, and
    // make the same output read differently on every Windows. UTF-8 carries
    // every character and reads
    // the same on a Windows of any code page, in a build's log and in the
    // editors; a byte-order mark would stand in the middle of a log that
    // gathers the output of several programs.
    std::string text = utf8 + "\r\n";
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  UINT icon = kind == ReportKind::kDone ? MB_ICONINFORMATION : MB_ICONERROR;
  MessageBoxW(nullptr, wide.c_str(), kTitle, MB_OK | icon | MB_SETFOREGROUND);
}
