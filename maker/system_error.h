// The text of the last Windows error, for messages.
#pragma once
#include <string>

// "<system text> (error <n>)" in UTF-8, from GetLastError() and FormatMessageA.
std::string SystemError();
