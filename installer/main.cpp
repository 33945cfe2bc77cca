#include <windows.h>

#include "host/program.h"
#include "installer/program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The end of the message loop leaves the same way as every other end.
  ExitProgram(ProgramMain());
}
