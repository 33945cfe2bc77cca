// The boundary between the program's texts (code page 936 bytes) and the
// wide (UTF-16) functions of Windows. The conversions name code page 936
// itself, never the system's ANSI code page, so texts and names come out the
// same on every Windows; where the ANSI code page is 936 they are exactly
// the conversions that the ANSI functions make there.
#pragma once
#include <wchar.h>
#include <windows.h>

#include "host/text/text.h"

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

// A UTF-16 string put together piece by piece: a message that names a path
// as Windows shows it, or a path as Windows gave it.
class WideString {
 public:
  WideString() = default;
  WideString(const WideString&) = delete;
  WideString& operator=(const WideString&) = delete;
  ~WideString();

  void Append(const wchar_t* s, int length = -1);
  // A text of the program, converted from code page 936.
  void AppendText(TextRef text);
  void Clear() {
    length_ = 0;
    if (p_) p_[0] = 0;
  }
  const wchar_t* Str() const { return p_ ? p_ : L""; }
  int Length() const { return length_; }

 private:
  wchar_t* p_ = nullptr;
  int length_ = 0;
  int capacity_ = 0;
};

// How a path is looked at while it is carried: the two Windows functions of
// those names, replaceable by a test (a volume without short names cannot
// be made on every system).
struct PathFormSteps {
  DWORD(WINAPI* longPath)(const wchar_t* path, wchar_t* out, DWORD size);
  DWORD(WINAPI* shortPath)(const wchar_t* path, wchar_t* out, DWORD size);
};
const PathFormSteps& SystemPathFormSteps();

// A path from Windows as a text, exactly, level by level: the path is taken
// in its long form (where Windows can say), and every level keeps its long
// name when code page 936 holds that name; a level whose long name holds a
// character that the code page lacks is carried in its short (8.3) name,
// which names the same folder or file. A level without such a short name
// cannot be carried: the result is absent, and `uncarried` (when given)
// receives the path as far as that level, as Windows gave it, for telling the
// user which folder it is. Every path that comes from Windows becomes a text
// here, and nowhere else.
Text PathFromWide(const wchar_t* path, WideString* uncarried = nullptr,
                  const PathFormSteps& steps = SystemPathFormSteps());

// One name (a level of a path, a listed entry) as code page 936 carries it:
// its long name when the code page holds it, else its short name when the
// code page holds that; absent when neither can be carried.
Text CarriedName(const wchar_t* longName, int longLength, const wchar_t* shortName,
                 int shortLength);

// A path of the program as Windows shows it to the user: its long form, every
// level by its long name; as it stands when Windows cannot say (it is gone).
void AppendLongPath(WideString& out, TextRef path);
