#include "support/cp936.h"

#include <windows.h>

std::string CharWithTrailBackslash() {
  for (wchar_t c = 0x4E00; c < 0xA000; ++c) {
    char bytes[4];
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(936, 0, &c, 1, bytes, sizeof bytes, nullptr, &lossy);
    if (n == 2 && !lossy && static_cast<unsigned char>(bytes[1]) == 0x5C) return std::string(bytes, 2);
  }
  return std::string();
}
