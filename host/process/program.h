// Start and end of the program: the executable's name and folder, the exit
// hooks and the one way out.
#pragma once
#include <windows.h>

#include "host/text/text.h"

using ExitHook = void (*)();

// Takes the executable's own folder and the current folder out of the DLL
// search: Windows components load DLLs by bare name, and a DLL of such a
// name left beside a downloaded installer would run with its rights
// (administrator rights, after the consent prompt). Called first thing.
void RestrictDllSearch();
// Where Windows lacks SetDefaultDllDirectories, RestrictDllSearch also loads
// the DLLs that Windows components load by bare name while a program runs
// from the system folder by their full path, so that a later load by name
// finds the module already loaded; those missing on this Windows are left
// out.
void LoadSystemDllsByPath();
// Records the executable's file name and folder and makes that folder the
// current directory. Called once, before any window exists.
void InitHostServices();
// The executable's file name with its extension, without its folder.
Text GetExecutableName();
// The executable's full path, as recorded at start.
Text GetExecutablePath();
// Appends the hook unless it is already registered.
void RegisterExitHook(ExitHook hook);
// A top-level window of the program, destroyed by ExitProgram before the hooks run.
void RegisterProgramWindow(HWND window);
// Takes the program's windows down, runs the exit hooks in the order of
// registration, releases the host's own data and ends the process.
[[noreturn]] void ExitProgram(int code);
