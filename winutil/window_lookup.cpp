#include "winutil/window_lookup.h"

#include <stdint.h>

#include "host/process/process.h"
#include "host/text/memory.h"
#include "host/text/wide_text.h"
#include "host/ui/messages.h"
#include "winutil/process_lookup.h"

namespace {

constexpr int kByNameWaitMs = 100;
constexpr int kClassNameBuffer = 50;

bool IsCandidate(HWND window, DWORD processId) {
  return IsWindow(window) == 1 && IsWindowVisible(window) &&
         GetWindowProcessId(window) == processId;
}

// A zeroed UTF-16 buffer for a Windows call that fills one.
struct WideBuffer {
  explicit WideBuffer(int count)
      : data(static_cast<wchar_t*>(AllocBlock(static_cast<size_t>(count) * sizeof(wchar_t)))) {
    for (int i = 0; i < count; ++i) data[i] = 0;
  }
  ~WideBuffer() { FreeBlock(data); }
  WideBuffer(const WideBuffer&) = delete;
  WideBuffer& operator=(const WideBuffer&) = delete;
  wchar_t* data;
};

// The text a Windows call wrote into the buffer, up to its zero; empty when
// the call failed.
Text WrittenText(const WideBuffer& buffer, int copied, int bufferSize) {
  if (copied <= 0) return Text();
  int length = 0;
  while (length < bufferSize && buffer.data[length]) ++length;
  return TextFromWide(buffer.data, length);
}

}  // namespace

HWND FindProcessWindow(DWORD processId, std::optional<TextRef> titlePart,
                       std::optional<TextRef> classPart, std::optional<int> timeLimitMs) {
  const uint32_t start = static_cast<uint32_t>(GetUptimeMs());
  const int64_t limit =
      (timeLimitMs && *timeLimitMs != -1) ? *timeLimitMs : kDefaultWindowWaitMs;
  HWND window = nullptr;
  for (;;) {
    // Unsigned difference: the wrap of the millisecond counter does not
    // stop the clock.
    uint32_t elapsed = static_cast<uint32_t>(GetUptimeMs()) - start;
    if (static_cast<int64_t>(elapsed) >= limit) return nullptr;
    // After the last window this gives 0, and the next pass starts again
    // from the top. No class or title restriction reaches Windows.
    window = FindWindowExW(nullptr, window, nullptr, nullptr);
    if (IsCandidate(window, processId)) break;
    ProcessPendingEvents();
  }
  Text title = GetWindowTitle(window);
  Text className = GetWindowClassName(window);
  bool passes = true;
  if (titlePart) passes = FindText(title, *titlePart, false) != -1;
  if (passes && classPart) passes = FindText(className, *classPart, false) != -1;
  return passes ? window : nullptr;
}

HWND FindProcessWindowByName(TextRef imageName) {
  DWORD processId = FindProcessId(imageName);
  if (!processId) return NoSuchProcessWindow();
  return FindProcessWindow(processId, std::nullopt, std::nullopt, kByNameWaitMs);
}

DWORD GetWindowProcessId(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return processId;
}

// Window texts are read in UTF-16 and compared as code-page-936 texts, so a
// Chinese caption reads the same whatever the system's ANSI code page.
Text GetWindowTitle(HWND window) {
  int size = GetWindowTextLengthW(window) + 1;
  WideBuffer buffer(size);
  int copied = GetWindowTextW(window, buffer.data, size);
  return WrittenText(buffer, copied, size);
}

Text GetWindowClassName(HWND window) {
  WideBuffer buffer(kClassNameBuffer);
  int copied = GetClassNameW(window, buffer.data, kClassNameBuffer);
  return WrittenText(buffer, copied, kClassNameBuffer);
}

void BringWindowToFront(HWND window, bool topmost) {
  ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE);
}
