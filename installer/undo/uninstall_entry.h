// The entry in Windows' list of installed programs that undoes an install in
// one step. It is the desktop user's own (HKEY_CURRENT_USER, no
// administrator rights), one per profile folder: each install into a folder
// replaces that folder's entry, so that removing it goes back to the
// configuration this install replaced. Its command runs the restorer
// (installer/undo/restorer.h).
#pragma once
#include <windows.h>

#include "host/text/text.h"

// What the entry says.
struct UninstallFacts {
  Text key;        // its key's name (UninstallKeyName, or the restorer's own)
  Text scheme;     // the scheme's name
  Text target;     // the profile folder
  Text kept;       // the folder that keeps the replaced configuration
  Text restorer;   // the restorer's path
  SYSTEMTIME installed;
  uint32_t sizeKb;  // the new configuration and the restorer
};

// The key under the user's Uninstall key for a profile folder:
// "Fb2kConfig-" and 16 hex digits of the MD5 digest of the folder's long
// path in UTF-16, upper-cased as Windows compares names; so one folder has
// one key whatever case, short names or code page it is written in. Empty
// when no digest can be made: nothing is registered under it then.
Text UninstallKeyName(TextRef target);
// A key's name as UninstallKeyName makes them.
bool IsUninstallKeyName(TextRef name);

// The registry calls, as a table so that a failed write can be tested.
struct RegistrySteps {
  LSTATUS(WINAPI* create)(HKEY, const wchar_t*, DWORD, wchar_t*, DWORD, REGSAM,
                          SECURITY_ATTRIBUTES*, HKEY*, DWORD*);
  LSTATUS(WINAPI* set)(HKEY, const wchar_t*, DWORD, DWORD, const BYTE*, DWORD);
};
const RegistrySteps& SystemRegistrySteps();

// Writes the entry under facts.key, replacing an earlier one; true when
// every value was written. A half-written entry is removed again; an empty
// key writes nothing.
bool RegisterUninstallEntry(const UninstallFacts& facts,
                            const RegistrySteps& steps = SystemRegistrySteps());
// What reading an entry found.
enum class EntryRead {
  kNone,        // there is no entry under the key
  kFound,       // *kept is the kept folder that it restores
  kUnreadable,  // there is one, or may be, but it cannot be read
};
// The kept folder that the entry under `key` restores (as this program
// carries paths).
EntryRead ReadUninstallEntry(TextRef key, Text* kept);
// Removes the entry under `key`.
void RemoveUninstallEntry(TextRef key);
