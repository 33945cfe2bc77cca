/*
 * Repeats a check until it succeeds or time runs out.
 */
#include "support/wait.h"

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    // The unsigned difference stays right when GetTickCount wraps to 0.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
}
