// How a value travels on one line between probe.exe and the end-to-end
// driver: the values of the probe's records, and the arguments of a query to
// `probe serve`. Tabs separate the fields, so a tab, a line break or a
// backslash in a value is written as \t, \n, \r or \\. Both ends (a Windows
// program and the native driver) include this one header.
#pragma once
#include <string>

inline std::string EscapeField(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

inline std::string UnescapeField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}
