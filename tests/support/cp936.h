// Characters of code page 936 that the tests build names from.
#pragma once
#include <string>

// A character whose two bytes end with 0x5C, the byte of the backslash;
// empty when the system's table has none.
std::string CharWithTrailBackslash();
