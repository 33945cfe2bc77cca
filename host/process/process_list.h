// The one walk over the process list: which running processes have an image
// name (the file name of the executable, without folder, as the list gives
// it). The startup gate, the choice of the target and the ending of the
// player all look through here, so they agree on which processes are meant.
#pragma once
#include <windows.h>

#include "host/text/text.h"

// Which of the processes of the name count (InThisSession, host/process/process.h);
// null counts all.
using ProcessFilter = bool (*)(DWORD processId);

// Two image names are one when Windows would take them for one file name:
// compared in UTF-16, letters of any script in either case, by the invariant
// case mapping (never the user's locale, which may fold other letters
// together); nothing else is folded. Code page 936 names, each converted
// whole, so a double-byte character's second byte never counts as a letter.
bool SameImageName(TextRef a, TextRef b);
// The same rule for UTF-16 names or paths of up to kMaxComparedName
// characters (longer ones never match), with case when caseSensitive.
constexpr int kMaxComparedName = 1024;
bool SameWideName(const wchar_t* a, int aLength, const wchar_t* b, int bLength,
                  bool caseSensitive);
// `name` as that rule compares it: upper case by the invariant mapping,
// into `upper` (room for `room` characters); false when it cannot be mapped.
bool UpperCaseName(const wchar_t* name, int length, wchar_t* upper, int room);

// Up to `capacity` ids of the running processes named `imageName` (the same
// UTF-16 characters when caseSensitive; else SameImageName)
// that `only` lets through, in the order of the process list; how many.
int ListProcessesNamed(TextRef imageName, ProcessFilter only, DWORD* ids, int capacity,
                       bool caseSensitive = false);
// The image name of the listed process, or an empty text when it is not
// listed.
Text ProcessImageName(DWORD processId);
