// Security of the named events that an installer shares with its elevated
// copy. Typing an administrator's credentials at the consent prompt starts
// that copy as another account, which the default security of an event
// (its creator and the system only) keeps out.
#pragma once
#include <windows.h>

// Security attributes that let the creator, the system and the
// Administrators group open the object with every right; null, and so the
// default security, when they cannot be built. Built once, kept for the
// process's life.
SECURITY_ATTRIBUTES* SharedWithAdministrators();
