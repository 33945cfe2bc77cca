// Waiting for what another process or Wine brings about.
#pragma once
#include <windows.h>

#include <functional>

// The hang guard: long enough for a loaded machine, well short of ctest's
// timeout, so a stuck wait fails its own test.
constexpr DWORD kHangGuardMs = 30000;

// Polls `done` every 10 ms until it holds; false once timeoutMs has passed.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = kHangGuardMs);
