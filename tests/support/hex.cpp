/*
 * Prints bytes as spaced hexadecimal pairs and drops the last space.
 */
#include "support/hex.h"

#include <cstdio>

std::string Hex(const std::string& bytes) {
  std::string out;
  // Unsigned, because a negative char would print sign-extended, as FFFFFFB9 for B9.
  for (unsigned char c : bytes) {
    char h[4];
    snprintf(h, sizeof h, "%02X ", c);
    out += h;
  }
  if (!out.empty()) out.pop_back();
  return out;
}
