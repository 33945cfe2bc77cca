// Texts and byte buffers in the ANSI code page (936).
//
// A Text is a zero-terminated byte string that may be absent. For every
// operation here an absent text and an empty one are the same value; they
// differ only when handed to Windows (Ptr(): null for absent, "" for empty).
// Lengths and positions count bytes, positions start at 1. A lead byte of
// code page 936 (StartsDoubleByte) starts a two-byte character: FindText,
// ToLowerText and ReplaceText step over such pairs, while LeftText,
// RightText and MidText cut bytes.
// Every operation that yields a Text or Bytes yields a new value owned by the
// caller; all except JoinText yield an absent value where the result would be
// empty.
#pragma once
#include <stddef.h>
#include <stdint.h>

class Text {
 public:
  Text() = default;
  Text(const char* s);  // NOLINT: a copy of s; null gives an absent text
  Text(const char* s, size_t count);  // a present text of count bytes of s
  Text(const Text& other);
  Text(Text&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text() { Release(); }

  bool IsAbsent() const { return p_ == nullptr; }
  bool IsEmpty() const { return p_ == nullptr || p_[0] == 0; }
  // For Windows functions: null for an absent text.
  const char* Ptr() const { return p_; }
  // Never null.
  const char* Str() const { return p_ ? p_ : ""; }
  // Writable bytes of a present text, for Windows functions that fill a
  // buffer made by BlankText.
  char* Buffer() { return p_; }
  void Release();
  // Takes a zero-terminated block from AllocBlock.
  static Text Adopt(char* block) {
    Text t;
    t.p_ = block;
    return t;
  }

 private:
  char* p_ = nullptr;
};

// A read-only argument: a Text or a literal, without copying.
struct TextRef {
  TextRef(const char* s) : p(s) {}  // NOLINT
  TextRef(const Text& t) : p(t.Ptr()) {}  // NOLINT
  const char* p;
};

class Bytes {
 public:
  Bytes() = default;
  Bytes(const void* data, uint32_t size);  // a copy; size 0 gives absent
  Bytes(const Bytes& other) : Bytes(other.data_, other.size_) {}
  Bytes(Bytes&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  Bytes& operator=(const Bytes& other);
  Bytes& operator=(Bytes&& other) noexcept;
  ~Bytes() { Release(); }

  bool IsAbsent() const { return data_ == nullptr; }
  const uint8_t* Data() const { return data_; }
  uint8_t* MutableData() { return data_; }
  uint32_t Size() const { return size_; }
  void Release();

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

// Borrowed bytes, for data that lives elsewhere (the payload resource).
struct ByteView {
  ByteView(const void* d, uint32_t n) : data(static_cast<const uint8_t*>(d)), size(n) {}
  ByteView(const Bytes& b) : data(b.Data()), size(b.Size()) {}  // NOLINT
  const uint8_t* data;
  uint32_t size;
};

Text JoinText(TextRef a, TextRef b);
Text JoinText(TextRef a, TextRef b, TextRef c);
int CompareText(TextRef a, TextRef b);
int TextLength(TextRef t);
Text LeftText(TextRef t, int count);
Text RightText(TextRef t, int count);
Text MidText(TextRef t, int start, int count);
Text CharFromCode(int code);
int FindText(TextRef t, TextRef sought, bool ignoreCase);
int FindText(TextRef t, TextRef sought, int start, bool ignoreCase);
Text ToLowerText(TextRef t);
// A negative count replaces every occurrence.
Text ReplaceText(TextRef t, TextRef sought, TextRef replacement, int start, int count,
                 bool caseSensitive);
Bytes TextToBytes(TextRef t);
Text BytesToText(const Bytes& b);
// A fixed-size byte array of a Windows record, up to its first zero byte.
Text BytesToText(const void* bytes, size_t size);
uint32_t BytesLength(const Bytes& b);
Text BlankText(int count);
Bytes BlankBytes(int count);
Text GetEnvironmentText(TextRef name);
int BitAnd(int a, int b);
int BitAnd(int a, int b, int c);
int ShiftRight(int value, int count);
inline void ReleaseText(Text& t) { t.Release(); }
inline void ReleaseText(Bytes& b) { b.Release(); }

// The byte at which a two-byte character starts: a lead byte of code page
// 936 itself (0x81 to 0xFE, as IsDBCSLeadByteEx(936, c) says), whatever the
// system's ANSI code page. 0x80 (the euro sign) and 0xFF stand alone. Every
// walk over a text or a path in this program takes its characters from here.
inline bool StartsDoubleByte(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}
