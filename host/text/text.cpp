#include "host/text/text.h"

#include <windows.h>

#include "host/text/memory.h"

namespace {

size_t Length(const char* s) {
  size_t n = 0;
  if (s) {
    while (s[n]) ++n;
  }
  return n;
}

char* CopyBytes(const char* s, size_t count) {
  char* p = static_cast<char*>(AllocBlock(count + 1));
  for (size_t i = 0; i < count; ++i) p[i] = s[i];
  p[count] = 0;
  return p;
}

// A new text of count bytes, absent when count is 0.
Text NonEmpty(const char* s, size_t count) {
  return count ? Text(s, count) : Text();
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

bool SameBytes(const char* a, const char* b, size_t count, bool ignoreCase) {
  for (size_t i = 0; i < count; ++i) {
    char x = a[i], y = b[i];
    if (ignoreCase) {
      x = AsciiLower(x);
      y = AsciiLower(y);
    }
    if (x != y) return false;
  }
  return true;
}

// Where the character after the one that starts at `at` begins.
size_t NextCharacter(const char* s, size_t at, size_t length) {
  size_t step = StartsDoubleByte(s[at]) ? 2 : 1;
  return at + step > length ? length : at + step;
}

}  // namespace

Text::Text(const char* s) : p_(s ? CopyBytes(s, Length(s)) : nullptr) {}

Text::Text(const char* s, size_t count) : p_(CopyBytes(s, count)) {}

Text::Text(const Text& other) : Text(other.p_) {}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    char* copy = other.p_ ? CopyBytes(other.p_, Length(other.p_)) : nullptr;
    Release();
    p_ = copy;
  }
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    Release();
    p_ = other.p_;
    other.p_ = nullptr;
  }
  return *this;
}

void Text::Release() {
  FreeBlock(p_);
  p_ = nullptr;
}

Bytes::Bytes(const void* data, uint32_t size) {
  if (size == 0) return;
  data_ = static_cast<uint8_t*>(AllocBlock(size));
  size_ = size;
  if (data) {
    const uint8_t* from = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i) data_[i] = from[i];
  } else {
    for (uint32_t i = 0; i < size; ++i) data_[i] = 0;
  }
}

Bytes& Bytes::operator=(const Bytes& other) {
  if (this != &other) *this = Bytes(other);
  return *this;
}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void Bytes::Release() {
  FreeBlock(data_);
  data_ = nullptr;
  size_ = 0;
}

Text JoinText(TextRef a, TextRef b) { return JoinText(a, b, nullptr); }

Text JoinText(TextRef a, TextRef b, TextRef c) {
  const char* parts[3] = {a.p, b.p, c.p};
  size_t lengths[3];
  size_t total = 0;
  for (int i = 0; i < 3; ++i) {
    lengths[i] = Length(parts[i]);
    total += lengths[i];
  }
  char* p = static_cast<char*>(AllocBlock(total + 1));
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    for (size_t k = 0; k < lengths[i]; ++k) p[at++] = parts[i][k];
  }
  p[at] = 0;
  return Text::Adopt(p);
}

int CompareText(TextRef a, TextRef b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a.p ? a.p : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b.p ? b.p : "");
  for (;; ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
    if (*x == 0) return 0;
  }
}

int TextLength(TextRef t) { return static_cast<int>(Length(t.p)); }

Text LeftText(TextRef t, int count) {
  if (count <= 0) return Text();
  size_t length = Length(t.p);
  size_t n = static_cast<size_t>(count) < length ? static_cast<size_t>(count) : length;
  return NonEmpty(t.p, n);
}

Text RightText(TextRef t, int count) {
  if (count <= 0) return Text();
  size_t length = Length(t.p);
  size_t n = static_cast<size_t>(count) < length ? static_cast<size_t>(count) : length;
  return NonEmpty(t.p + (length - n), n);
}

Text MidText(TextRef t, int start, int count) {
  size_t length = Length(t.p);
  if (start < 1 || static_cast<size_t>(start) > length || count <= 0) return Text();
  size_t rest = length - static_cast<size_t>(start) + 1;
  size_t n = static_cast<size_t>(count) < rest ? static_cast<size_t>(count) : rest;
  return NonEmpty(t.p + start - 1, n);
}

Text CharFromCode(int code) {
  char c = static_cast<char>(code & 0xFF);
  return c ? Text(&c, 1) : Text();
}

int FindText(TextRef t, TextRef sought, bool ignoreCase) {
  return FindText(t, sought, 1, ignoreCase);
}

int FindText(TextRef t, TextRef sought, int start, bool ignoreCase) {
  size_t length = Length(t.p);
  size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  bool regionEmpty = from >= length;
  size_t soughtLength = Length(sought.p);
  if (soughtLength == 0) return regionEmpty ? -1 : 1;
  if (regionEmpty) return -1;
  for (size_t at = from; length - at >= soughtLength;) {
    if (SameBytes(t.p + at, sought.p, soughtLength, ignoreCase)) return static_cast<int>(at) + 1;
    if (StartsDoubleByte(t.p[at]) && at + 1 >= length) break;
    at = NextCharacter(t.p, at, length);
  }
  return -1;
}

Text ToLowerText(TextRef t) {
  size_t length = Length(t.p);
  if (length == 0) return Text();
  Text result(t.p, length);
  char* p = result.Buffer();
  for (size_t at = 0; at < length;) {
    if (StartsDoubleByte(p[at])) {
      if (at + 1 >= length) break;
      at += 2;
    } else {
      p[at] = AsciiLower(p[at]);
      ++at;
    }
  }
  return result;
}

Text ReplaceText(TextRef t, TextRef sought, TextRef replacement, int start, int count,
                 bool caseSensitive) {
  size_t length = Length(t.p);
  size_t soughtLength = Length(sought.p);
  size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (length == 0 || soughtLength == 0 || from >= length || count == 0) {
    return NonEmpty(t.p, length);
  }
  size_t replacementLength = Length(replacement.p);

  // Two passes over the same walk: the first measures, the second copies.
  char* out = nullptr;
  size_t outLength = 0;
  for (int pass = 0; pass < 2; ++pass) {
    size_t written = 0;
    auto put = [&](const char* s, size_t n) {
      if (out) {
        for (size_t k = 0; k < n; ++k) out[written + k] = s[k];
      }
      written += n;
    };
    put(t.p, from);
    size_t at = from;
    int replaced = 0;
    while (length - at >= soughtLength) {
      if (SameBytes(t.p + at, sought.p, soughtLength, !caseSensitive)) {
        put(replacement.p ? replacement.p : "", replacementLength);
        at += soughtLength;
        if (count > 0 && ++replaced == count) break;
      } else {
        size_t next = NextCharacter(t.p, at, length);
        put(t.p + at, next - at);
        at = next;
      }
    }
    put(t.p + at, length - at);
    if (pass == 0) {
      outLength = written;
      out = static_cast<char*>(AllocBlock(outLength + 1));
    }
  }
  if (outLength == 0) {
    FreeBlock(out);
    return Text();
  }
  out[outLength] = 0;
  return Text::Adopt(out);
}

Bytes TextToBytes(TextRef t) { return Bytes(t.p, static_cast<uint32_t>(Length(t.p))); }

Text BytesToText(const Bytes& b) { return BytesToText(b.Data(), b.Size()); }

Text BytesToText(const void* bytes, size_t size) {
  const char* s = static_cast<const char*>(bytes);
  size_t n = 0;
  while (n < size && s[n]) ++n;
  return NonEmpty(s, n);
}

uint32_t BytesLength(const Bytes& b) { return b.Size(); }

Text BlankText(int count) {
  if (count <= 0) return Text();
  char* p = static_cast<char*>(AllocBlock(static_cast<size_t>(count) + 1));
  for (int i = 0; i < count; ++i) p[i] = ' ';
  p[count] = 0;
  return Text::Adopt(p);
}

Bytes BlankBytes(int count) {
  return count <= 0 ? Bytes() : Bytes(nullptr, static_cast<uint32_t>(count));
}

int BitAnd(int a, int b) { return a & b; }

int BitAnd(int a, int b, int c) { return a & b & c; }

int ShiftRight(int value, int count) { return value >> (count & 31); }
