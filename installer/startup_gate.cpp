#include "installer/startup_gate.h"

#include <windows.h>
#include <shlwapi.h>

#include "installer/main_window.h"
#include "installer/program.h"
#include "installer/variant.h"

bool IsDirectory(TextRef path) {
  return PathIsDirectoryA(path.p ? path.p : "") == FILE_ATTRIBUTE_DIRECTORY;
}

void OnWindowCreated() {
  SchemeName = Text(kVariantSchemeName);
  Text caption = JoinText(SchemeName, "-foobar2000配置安装程序");
  SetWindowTextA(MainWindow().window, caption.Str());
}
