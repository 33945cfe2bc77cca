#include "host/text/wide_text.h"

#include <windows.h>

#include "host/text/memory.h"

namespace {

int WideLength(const wchar_t* s, int limit) {
  int n = 0;
  while (n < limit && s[n]) ++n;
  return n;
}

}  // namespace

WideText::WideText(TextRef text) {
  if (!text.p) return;
  int count = MultiByteToWideChar(kTextCodePage, 0, text.p, -1, nullptr, 0);
  if (count <= 0) count = 1;
  p_ = static_cast<wchar_t*>(AllocBlock(static_cast<size_t>(count) * sizeof(wchar_t)));
  p_[0] = 0;
  if (text.p[0]) MultiByteToWideChar(kTextCodePage, 0, text.p, -1, p_, count);
  p_[count - 1] = 0;
}

WideText::~WideText() { FreeBlock(p_); }

Text TextFromWide(const wchar_t* s, int length, bool* exact) {
  if (exact) *exact = true;
  if (!s) return Text();
  if (length < 0) length = WideLength(s, 0x7FFFFFFF);
  if (length == 0) return Text();
  BOOL usedDefault = FALSE;
  // No best fit: a character without a form of its own becomes "?" and
  // shows as lost, instead of turning into a look-alike that names
  // another file (a superscript two would become "2", a capital A with
  // a grave accent the small one).
  int size = WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, s, length, nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) {
    if (exact) *exact = false;
    return Text();
  }
  Text text = BlankText(size);
  WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, s, length, text.Buffer(), size,
                      nullptr, &usedDefault);
  text.Buffer()[size] = 0;
  if (exact) {
    // The way back decides: a character that came out as "?" or as another
    // character does not come back as itself.
    WideText back(text);
    const wchar_t* again = back.Str();
    int same = 0;
    while (same < length && again[same] == s[same]) ++same;
    *exact = !usedDefault && same == length && again[length] == 0;
  }
  return text;
}

WideString::~WideString() { FreeBlock(p_); }

void WideString::Append(const wchar_t* s, int length) {
  if (!s) return;
  if (length < 0) length = WideLength(s, 0x7FFFFFFF);
  if (length_ + length + 1 > capacity_) {
    int capacity = (length_ + length + 1) * 2;
    wchar_t* grown = static_cast<wchar_t*>(AllocBlock(static_cast<size_t>(capacity) * sizeof(wchar_t)));
    for (int i = 0; i < length_; ++i) grown[i] = p_[i];
    FreeBlock(p_);
    p_ = grown;
    capacity_ = capacity;
  }
  for (int i = 0; i < length; ++i) p_[length_ + i] = s[i];
  length_ += length;
  p_[length_] = 0;
}

void WideString::AppendText(TextRef text) {
  WideText wide(text);
  Append(wide.Str());
}

const PathFormSteps& SystemPathFormSteps() {
  static const PathFormSteps steps = {GetLongPathNameW, GetShortPathNameW};
  return steps;
}

Text CarriedName(const wchar_t* longName, int longLength, const wchar_t* shortName,
                 int shortLength) {
  bool exact = false;
  Text name = TextFromWide(longName, longLength, &exact);
  if (exact && !name.IsEmpty()) return name;
  name = TextFromWide(shortName, shortLength, &exact);
  return exact ? name : Text();
}

namespace {

// Where the levels of a path begin: after "X:\", after "\\server\share\",
// after "\\?\" (and what follows it as above); 0 for a relative path.
int WideLevelsStart(const wchar_t* path) {
  if (path[0] && path[1] == L':') return path[2] == L'\\' ? 3 : 2;
  if (path[0] != L'\\' || path[1] != L'\\') return 0;
  int at = 2;
  if ((path[2] == L'?' || path[2] == L'.') && path[3] == L'\\') {
    at = 4;
    if (path[at] && path[at + 1] == L':') return path[at + 2] == L'\\' ? at + 3 : at + 2;
    if (!(path[4] == L'U' && path[5] == L'N' && path[6] == L'C' && path[7] == L'\\')) return at;
    at = 8;
  }
  // The server's and the share's names: the root, carried as it stands.
  for (int names = 0; names < 2; ++names) {
    while (path[at] && path[at] != L'\\') ++at;
    if (path[at]) ++at;
  }
  return at;
}

// The short name of the last level of `prefix` (a path that ends with that
// level): the last level of its short form.
bool ShortLevelName(const PathFormSteps& steps, const wchar_t* prefix, WideString* name) {
  wchar_t shortPath[MAX_PATH + 1];
  DWORD length = steps.shortPath(prefix, shortPath, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return false;
  int start = static_cast<int>(length);
  while (start > 0 && shortPath[start - 1] != L'\\') --start;
  name->Clear();
  name->Append(shortPath + start, static_cast<int>(length) - start);
  return name->Length() > 0;
}

}  // namespace

Text PathFromWide(const wchar_t* path, WideString* uncarried, const PathFormSteps& steps) {
  if (uncarried) uncarried->Clear();
  if (!path || !path[0]) return Text();
  // A path may come with levels in their short form (a program started by
  // its short path): those are taken by their long names first.
  wchar_t longPath[MAX_PATH + 1];
  DWORD longLength = steps.longPath(path, longPath, MAX_PATH + 1);
  const wchar_t* walk = longLength > 0 && longLength <= MAX_PATH ? longPath : path;

  int start = WideLevelsStart(walk);
  bool exact = false;
  Text carried = TextFromWide(walk, start, &exact);
  WideString prefix;
  prefix.Append(walk, start);
  // A drive letter always converts; a server's or a share's name has no
  // short form.
  if (!exact) {
    if (uncarried) uncarried->Append(prefix.Str(), prefix.Length());
    return Text();
  }
  WideString shortName;
  for (int at = start; walk[at];) {
    int end = at;
    while (walk[end] && walk[end] != L'\\') ++end;
    prefix.Append(walk + at, end - at);
    Text name = TextFromWide(walk + at, end - at, &exact);
    if (!exact && ShortLevelName(steps, prefix.Str(), &shortName)) {
      name = CarriedName(walk + at, end - at, shortName.Str(), shortName.Length());
      exact = !name.IsEmpty();
    }
    if (!exact && end > at) {
      if (uncarried) uncarried->Append(prefix.Str(), prefix.Length());
      return Text();
    }
    carried = JoinText(carried, name);
    if (walk[end]) {
      carried = JoinText(carried, "\\");
      prefix.Append(L"\\", 1);
      ++end;
    }
    at = end;
  }
  return carried;
}

void AppendLongPath(WideString& out, TextRef path) {
  WideText wide(path);
  wchar_t longPath[MAX_PATH + 1];
  DWORD length = GetLongPathNameW(wide.Str(), longPath, MAX_PATH + 1);
  if (length > 0 && length <= MAX_PATH) {
    out.Append(longPath, static_cast<int>(length));
  } else {
    out.Append(wide.Str());
  }
}
