// The texts of a scheme folder: UTF-8 in scheme.txt and description.txt (a
// byte-order mark is accepted), code page 936 in the installer, UTF-16 in its
// version information. Each function returns an empty string when it took
// the text, else the problem in a few words (UTF-8).
#pragma once
#include <string>

struct SchemeText {
  std::string cp936;
  std::wstring wide;
};

// scheme.txt: one line; spaces and line breaks around it are dropped.
std::string SchemeNameFromFile(const std::string& bytes, SchemeText* out);
// description.txt: the file's own final line break is dropped, and every
// line break becomes CR LF.
std::string DescriptionFromFile(const std::string& bytes, SchemeText* out);

// UTF-8 to UTF-16; false when the bytes are not UTF-8.
bool WideFromUtf8(const std::string& utf8, std::wstring* wide);
std::string Utf8FromWide(const std::wstring& wide);
// UTF-16 to code page 936; false when a character has no code there, and
// then *missing names the first such character ("U+1F600").
bool CodePage936FromWide(const std::wstring& wide, std::string* out, std::string* missing);
// A path held in UTF-8 as the wide functions take it.
std::wstring WidePath(const std::string& utf8);
// Texts of the ANSI code page (Windows' messages) as UTF-16 and UTF-8.
std::wstring WideFromAnsi(const std::string& ansi);
std::string Utf8FromAnsi(const std::string& ansi);
