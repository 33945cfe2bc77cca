#include "winutil/window_lookup.h"

#include <stdint.h>

#include "host/messages.h"
#include "host/process.h"
#include "winutil/process_lookup.h"

namespace {

constexpr int kByNameWaitMs = 100;
constexpr int kClassNameBuffer = 50;

bool IsCandidate(HWND window, DWORD processId) {
  return IsWindow(window) == 1 && IsWindowVisible(window) &&
         GetWindowProcessId(window) == processId;
}

// The text a Windows call wrote into a buffer made by BlankText, up to its
// zero byte; empty when the call failed and left the buffer's blanks.
Text WrittenText(const Text& buffer, int copied, int bufferSize) {
  if (copied <= 0) return Text();
  return BytesToText(buffer.Str(), static_cast<size_t>(bufferSize));
}

}  // namespace

HWND FindProcessWindow(DWORD processId, std::optional<TextRef> titlePart,
                       std::optional<TextRef> classPart, std::optional<int> timeLimitMs) {
  const uint32_t start = static_cast<uint32_t>(GetUptimeMs());
  const int64_t limit =
      (timeLimitMs && *timeLimitMs != -1) ? *timeLimitMs : kDefaultWindowWaitMs;
  // Null pointers: no class or title restriction reaches Windows.
  const Text anyName = CharFromCode(0);
  HWND window = nullptr;
  for (;;) {
    // Unsigned difference: the wrap of the millisecond counter does not
    // stop the clock.
    uint32_t elapsed = static_cast<uint32_t>(GetUptimeMs()) - start;
    if (static_cast<int64_t>(elapsed) >= limit) return nullptr;
    // After the last window this gives 0, and the next pass starts again
    // from the top.
    window = FindWindowExA(nullptr, window, anyName.Ptr(), anyName.Ptr());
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

Text GetWindowTitle(HWND window) {
  int size = GetWindowTextLengthA(window) + 1;
  Text buffer = BlankText(size);
  int copied = GetWindowTextA(window, buffer.Buffer(), size);
  return WrittenText(buffer, copied, size);
}

Text GetWindowClassName(HWND window) {
  Text buffer = BlankText(kClassNameBuffer);
  int copied = GetClassNameA(window, buffer.Buffer(), kClassNameBuffer);
  return WrittenText(buffer, copied, kClassNameBuffer);
}

void BringWindowToFront(HWND window, bool topmost) {
  ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE);
}
