// GetEnvironmentText (host/text/text.h): the environment is read in UTF-16, so
// that its values arrive whole whatever the system's ANSI code page.
#include <windows.h>

#include "host/text/text.h"
#include "host/text/wide_text.h"

Text GetEnvironmentText(TextRef name) {
  if (!name.p || !*name.p) return Text();
  // Read in UTF-16 and given in code page 936, whatever the system's ANSI
  // code page (Wine's GetEnvironmentVariableA also counts UTF-16 units
  // instead of bytes and cuts values with double-byte characters short).
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return Text();
  WideText wideName(name);
  int wideNameLength = 0;
  while (wideName.Str()[wideNameLength]) ++wideNameLength;
  Text value;
  for (const wchar_t* entry = block; *entry;) {
    const wchar_t* end = entry;
    while (*end) ++end;
    // Entries such as "=C:=C:\dir" are the shell's own and have no name.
    const wchar_t* equals = entry + 1;
    while (*equals && *equals != L'=') ++equals;
    if (*equals && entry[0] != L'=' &&
        CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, entry,
                       static_cast<int>(equals - entry), wideName.Str(),
                       wideNameLength) == CSTR_EQUAL) {
      value = TextFromWide(equals + 1, static_cast<int>(end - equals - 1));
      break;
    }
    entry = end + 1;
  }
  FreeEnvironmentStringsW(block);
  return value;
}
