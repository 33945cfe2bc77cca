// Repeating a file-system step that Windows may refuse for a moment: a file
// that was just written is often held briefly by an antivirus scanner or the
// search indexer, and a deleted file that is still open elsewhere keeps its
// folder from being removed until it is closed.
#pragma once
#include <windows.h>
#include <stdint.h>

// Time for retries, shared by all the steps of one phase of the work.
class RetryBudget {
 public:
  explicit RetryBudget(uint32_t totalMs) : start_(GetTickCount()), totalMs_(totalMs) {}

  // Runs step() until it returns true or the budget is spent; its last answer.
  template <typename Step>
  bool Run(Step step) {
    for (;;) {
      if (step()) return true;
      if (GetTickCount() - start_ >= totalMs_) return false;
      Sleep(kPauseMs);
    }
  }

 private:
  static constexpr DWORD kPauseMs = 100;
  DWORD start_;  // unsigned arithmetic survives the tick count's wrap
  DWORD totalMs_;
};
