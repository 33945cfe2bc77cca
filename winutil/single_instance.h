// One installer at a time: a named event marks the running instance.
#pragma once
#include <windows.h>

#include "host/text/text.h"

// Returns when this process now holds the mark, the event named
// *instanceName. When another process holds it, this one shows the message
// (if showMessage), raises the window of the first process that runs under
// this program's executable name (if activateExisting) and ends with
// ExitProgram(0).
//
// instanceName: omitted (null) or empty stands for the 32 lower-case hex
//   digits of an MD5 digest of a fixed text; a supplied empty variable is
//   given that name.
// message: shown in a box titled "友情提醒:" with messageFlags; when omitted
//   (null) the text is "对不起,该进程已打开!". A supplied empty text shows an
//   empty box.
void EnsureSingleInstance(Text* instanceName = nullptr, bool showMessage = false,
                          Text* message = nullptr, int messageFlags = 0,
                          bool activateExisting = false);

// The guard's two steps: OpenEventA with full access, then CreateEventA.
enum class InstanceMarkStep { kOpen, kCreate };
// Whether another process holds the mark, from one step's outcome: whether
// it gave a handle, and GetLastError() after it. A handle from the opening,
// or from a creation that found the event there, is another instance; so is
// ERROR_ACCESS_DENIED from either step (the mark of an elevated installer).
// Other failures count as no mark (the creation's: the program runs without
// holding one).
bool MarkHeldElsewhere(InstanceMarkStep step, bool gotHandle, DWORD lastError);

// Takes over the mark from the installer that started this process to hand
// its work over: that installer created the event `handoffName` and still
// holds the mark. This process opens the mark and keeps it, so it never
// lapses and no third installer can start in between, then signals the
// handoff event. False, with nothing held, when there is no such handoff or
// no mark to take over; the caller then makes the ordinary check.
bool AdoptInstanceMark(TextRef instanceName, TextRef handoffName);
