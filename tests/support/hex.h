// Bytes shown as hexadecimal, for tables of exact bytes and for messages.
#pragma once
#include <string>

// "B9 A7 CF B2": each byte as two capital digits, separated by spaces.
std::string Hex(const std::string& bytes);
