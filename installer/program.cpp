#include "installer/program.h"

#include "host/process/program.h"
#include "host/ui/messages.h"
#include "installer/program_state.h"
#include "installer/window/main_window.h"

void ReleaseGlobals() {
  ReleaseText(SchemeName);
  ReleaseText(TargetDir);
}

int ProgramMain() {
  InitHostServices();
  RegisterExitHook(ReleaseGlobals);
  SetKeyPreTranslator(PreTranslateKey);
  LoadMainWindow();
  RunMessageLoop();
  return 0;
}
