// scheme-maker.exe started without a console, as Explorer starts it when a
// folder is dropped onto it: it reports in a message box, which a user
// reads and closes.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "maker_support.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/scratch.h"

namespace {

struct Box {
  std::string title;
  std::string text;
};

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK OnWindow(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char cls[64] = "";
  GetClassNameA(window, cls, sizeof cls);
  if (owner == s->process && IsWindowVisible(window) && std::string(cls) == "#32770") {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

// Starts the maker as Explorer would: no console, no standard handles.
// Reads the message box it shows, closes it with OK, and waits for its end.
Box RunWithoutConsole(const std::string& arguments, DWORD* exitCode) {
  Box box;
  std::string line = "\"" + MakerTwin() + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessRetryingSetup(MakerTwin().c_str(), line, FALSE, DETACHED_PROCESS, nullptr, &startup,
                                  &process)) {
    ADD_FAILURE() << "cannot start the maker (error " << GetLastError() << ")";
    return box;
  }
  Search search{process.dwProcessId, nullptr};
  for (int i = 0; i < 300 && !search.found; ++i) {
    EnumWindows(OnWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(100);
  }
  if (search.found) {
    char text[4096] = "";
    GetWindowTextA(search.found, text, sizeof text);
    box.title = text;
    GetDlgItemTextA(search.found, 0xFFFF, text, sizeof text);
    box.text = text;
    PostMessageA(search.found, WM_COMMAND, IDOK, 0);
  } else {
    ADD_FAILURE() << "no message box came";
  }
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the maker did not end";
    TerminateProcess(process.hProcess, 99);
  }
  GetExitCodeProcess(process.hProcess, exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return box;
}

TEST(MakerWithoutConsole, SaysInABoxWhatItWrote) {
  ScratchFolder root;
  MakeGoodScheme(root / "mine");
  DWORD exitCode = 0;
  Box box = RunWithoutConsole("\"" + root / "mine" + "\"", &exitCode);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(box.title, "scheme-maker");
  EXPECT_EQ(box.text, "The installer of Good was written:\r\n" + root / "mine-installer.exe");
  EXPECT_TRUE(Exists(root / "mine-installer.exe"));
}

TEST(MakerWithoutConsole, ListsEveryProblemInABox) {
  ScratchFolder root;
  MakeGoodScheme(root / "mine");
  RemoveTree(root / "mine\\scheme.txt");
  ASSERT_TRUE(MakeFile(root / "mine\\description.txt", ""));
  DWORD exitCode = 0;
  Box box = RunWithoutConsole("\"" + root / "mine" + "\"", &exitCode);
  EXPECT_EQ(exitCode, 1u);
  EXPECT_EQ(box.title, "scheme-maker");
  EXPECT_EQ(box.text, "No installer was written; the scheme folder has problems:\r\n" + root / "mine" +
                          "\\scheme.txt: missing\r\n" + root / "mine" + "\\description.txt: is empty");
  EXPECT_FALSE(Exists(root / "mine-installer.exe"));
}

}  // namespace
