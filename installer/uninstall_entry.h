// The entry in Windows' list of installed programs that undoes an install in
// one step. It is the desktop user's own (HKEY_CURRENT_USER, no
// administrator rights), one per profile folder: each install into a folder
// replaces that folder's entry, so that removing it goes back to the
// configuration this install replaced. Its command runs the restorer
// (installer/restorer.h).
#pragma once
#include <windows.h>

#include "host/text.h"

// What the entry says.
struct UninstallFacts {
  Text scheme;     // the scheme's name
  Text target;     // the profile folder
  Text kept;       // the folder that keeps the replaced configuration
  Text restorer;   // the restorer's path
  SYSTEMTIME installed;
  uint32_t sizeKb;  // the new configuration and the restorer
};

// The key under the user's Uninstall key for a profile folder:
// "Fb2kConfig-" and 16 hex digits of the folder's lower-cased name.
Text UninstallKeyName(TextRef target);

// The registry calls, as a table so that a failed write can be tested.
struct RegistrySteps {
  LSTATUS(WINAPI* create)(HKEY, const wchar_t*, DWORD, wchar_t*, DWORD, REGSAM,
                          SECURITY_ATTRIBUTES*, HKEY*, DWORD*);
  LSTATUS(WINAPI* set)(HKEY, const wchar_t*, DWORD, DWORD, const BYTE*, DWORD);
};
const RegistrySteps& SystemRegistrySteps();

// Writes the folder's entry, replacing an earlier one; true when every value
// was written. A half-written entry is removed again.
bool RegisterUninstallEntry(const UninstallFacts& facts,
                            const RegistrySteps& steps = SystemRegistrySteps());
// The kept folder that the folder's entry restores (as this program carries
// paths); empty when there is no entry.
Text UninstallEntryKept(TextRef target);
// Removes the folder's entry.
void RemoveUninstallEntry(TextRef target);
