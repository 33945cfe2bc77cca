#include <windows.h>
#include <stdlib.h>

#include "host/process/program.h"
#include "installer/program.h"

// The installer starts at InstallerStart, without the C runtime's start-up
// code (crt2.o and what it pulls in: TLS callbacks, run-time pseudo
// relocations, exception and math-error handlers, the command line for
// main; about 10 KB). msvcrt initialises itself when it is loaded; the
// program reads no command line through main, uses no thread-local storage,
// and links without auto-import (-Wl,--disable-auto-import), so nothing can
// need the pseudo relocations that the start-up code would apply.
// The one thing it needs of that code, the constructors of its static
// objects, __main runs.
extern "C" void __main();

// Static destructors are registered with msvcrt, as crt2.o's atexit does.
extern "C" int __cdecl atexit(void(__cdecl* function)(void)) {
  return _onexit(reinterpret_cast<_onexit_t>(function)) ? 0 : -1;
}

// Windows calls the entry with a stack aligned to 4 bytes only.
extern "C" __attribute__((force_align_arg_pointer)) void WINAPI InstallerStart() {
  RestrictDllSearch();
  __main();
  // The end of the message loop leaves the same way as every other end.
  ExitProgram(ProgramMain());
}
