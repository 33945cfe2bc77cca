#include "maker/system_error.h"

#include <windows.h>

#include "maker/scheme_texts.h"

std::string SystemError() {
  DWORD error = GetLastError();
  char text[512] = "";
  // The text up to its terminator: Wine's count is of UTF-16 units.
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                      sizeof text, nullptr))
    text[0] = 0;
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  if (message.empty()) message = "Windows error";
  return Utf8FromAnsi(message) + " (error " + std::to_string(error) + ")";
}
