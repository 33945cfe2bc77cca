// Ending another process; the uptime clock.
#pragma once
#include <stdint.h>

#include "host/text.h"

// Ends one process of the given image name (compared without regard to case):
// the owner of a top-level window titled exactly `name` if that process has
// that image name, else the first process of that name in the process list.
// True when a process was found and TerminateProcess succeeded. With
// waitMs > 0 it then waits up to that long for the process to be gone.
bool TerminateProcessByName(TextRef name, uint32_t waitMs = 0);
// Milliseconds since the system started, as a signed 32-bit count (it wraps).
int32_t GetUptimeMs();
