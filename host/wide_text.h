// The boundary between the program's texts (code page 936 bytes) and the
// wide (UTF-16) functions of Windows. The conversions name code page 936
// itself, never the system's ANSI code page, so texts and names come out the
// same on every Windows; where the ANSI code page is 936 they are exactly
// the conversions that the ANSI functions make there.
#pragma once
#include <wchar.h>

#include "host/text.h"

constexpr unsigned kTextCodePage = 936;

// A text as UTF-16, for a W function: null for an absent text, as Ptr() of
// the text gives. Byte sequences that code page 936 does not define become
// what Windows makes of them (U+30FB or U+003F), as in the ANSI functions.
class WideText {
 public:
  explicit WideText(TextRef text);
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  ~WideText();

  const wchar_t* Ptr() const { return p_; }
  const wchar_t* Str() const { return p_ ? p_ : L""; }

 private:
  wchar_t* p_ = nullptr;
};

// UTF-16 from Windows as a text: the first `length` characters, or up to the
// zero when length is -1. *exact (when given) tells whether every character
// has a form in code page 936 that converts back to it; the others become
// "?". Null or empty gives an absent text.
Text TextFromWide(const wchar_t* s, int length = -1, bool* exact = nullptr);

// A path from Windows as a text, only when it can be carried exactly: a path
// with a character that code page 936 lacks is taken in its short (8.3)
// form when that one converts exactly; otherwise the result is absent, and
// the caller treats the folder as unusable.
Text PathFromWide(const wchar_t* path);
