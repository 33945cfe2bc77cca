// Where the maker's words go: to the console or the redirected output it was
// started with, or, started without one (a folder dropped onto it in
// Explorer), into a message box.
#pragma once
#include <string>
#include <vector>

enum class ReportKind { kDone, kProblems, kUsage };

// The lines are UTF-8; a console (WriteConsoleW) and a message box show them
// in UTF-16, whatever the code pages; a file or pipe gets them as UTF-8.
void Report(ReportKind kind, const std::vector<std::string>& lines);
