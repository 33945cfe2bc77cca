#include "maker/scheme_texts.h"

#include <windows.h>

#include "packer/payload_pack.h"

namespace {

constexpr UINT kCodePage936 = 936;

std::wstring WideFrom(UINT codePage, DWORD flags, const std::string& bytes, bool* ok) {
  *ok = true;
  if (bytes.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) {
    *ok = false;
    return std::wstring();
  }
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), &wide[0], n);
  return wide;
}

std::string NarrowTo(UINT codePage, DWORD flags, const std::wstring& wide, BOOL* usedDefault) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                              usedDefault);
  if (n <= 0) return std::string();
  std::string out(n, '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr,
                      usedDefault);
  return out;
}

bool Fits936(const std::wstring& wide, std::string* out) {
  BOOL usedDefault = FALSE;
  // No best fit: a look-alike is never made. The read-back below refuses
  // one as well, so no test tells the flag's absence; it is kept so that
  // this check does not rest on the read-back alone.
  std::string narrow = NarrowTo(kCodePage936, WC_NO_BEST_FIT_CHARS, wide, &usedDefault);
  bool ok = true;
  // Read back as well: a character that the table maps to another one is
  // as lost as one that it lacks.
  bool same = WideFrom(kCodePage936, MB_ERR_INVALID_CHARS, narrow, &ok) == wide;
  if (usedDefault || !ok || !same) return false;
  *out = narrow;
  return true;
}

// At least four upper-case hex digits, as Unicode writes code points.
std::string HexCode(unsigned long code) {
  std::string digits;
  for (; code || digits.size() < 4; code >>= 4) digits.insert(digits.begin(), "0123456789ABCDEF"[code & 0xF]);
  return digits;
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Trimmed(const std::wstring& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsSpace(s[begin])) ++begin;
  while (end > begin && IsSpace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

std::wstring Replaced(std::wstring s, const std::wstring& from, const std::wstring& to) {
  for (size_t at = s.find(from); at != std::wstring::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

std::string Converted(const std::wstring& wide, SchemeText* out) {
  std::string missing;
  if (!CodePage936FromWide(wide, &out->cp936, &missing))
    return "has a character that code page 936 lacks: " + missing;
  out->wide = wide;
  return std::string();
}

}  // namespace

bool WideFromUtf8(const std::string& utf8, std::wstring* wide) {
  bool ok = true;
  *wide = WideFrom(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, &ok);
  return ok;
}

std::string Utf8FromWide(const std::wstring& wide) { return NarrowTo(CP_UTF8, 0, wide, nullptr); }

bool CodePage936FromWide(const std::wstring& wide, std::string* out, std::string* missing) {
  if (Fits936(wide, out)) return true;
  for (size_t i = 0; i < wide.size(); ++i) {
    bool pair = i + 1 < wide.size() && wide[i] >= 0xD800 && wide[i] < 0xDC00;
    std::wstring one = wide.substr(i, pair ? 2 : 1);
    std::string ignored;
    if (!Fits936(one, &ignored)) {
      unsigned long code = pair ? 0x10000 + ((wide[i] - 0xD800) << 10) + (wide[i + 1] - 0xDC00) : wide[i];
      *missing = "U+" + HexCode(code);
      return false;
    }
    if (pair) ++i;
  }
  *missing = "?";
  return false;
}

std::wstring WideFromAnsi(const std::string& ansi) {
  bool ok = true;
  return WideFrom(CP_ACP, 0, ansi, &ok);
}

std::string Utf8FromAnsi(const std::string& ansi) { return Utf8FromWide(WideFromAnsi(ansi)); }

std::wstring WidePath(const std::string& utf8) {
  std::wstring wide;
  WideFromUtf8(utf8, &wide);
  return wide;
}

std::string SchemeNameFromFile(const std::string& bytes, SchemeText* out) {
  std::wstring wide;
  if (!WideFromUtf8(pack::WithoutByteOrderMark(bytes), &wide)) return "is not UTF-8 text";
  wide = Trimmed(wide);
  if (wide.empty()) return "is empty";
  if (wide.find_first_of(L"\r\n") != std::wstring::npos) return "holds more than one line; the name is one line";
  return Converted(wide, out);
}

std::string DescriptionFromFile(const std::string& bytes, SchemeText* out) {
  std::wstring wide;
  if (!WideFromUtf8(pack::WithoutByteOrderMark(bytes), &wide)) return "is not UTF-8 text";
  if (Trimmed(wide).empty()) return "is empty";
  wide = Replaced(wide, L"\r\n", L"\n");
  if (!wide.empty() && wide.back() == L'\n') wide.pop_back();
  return Converted(Replaced(wide, L"\n", L"\r\n"), out);
}
