#include "installer/startup_gate.h"

#include <windows.h>
#include <shlwapi.h>

#include "host/dialog.h"
#include "host/program.h"
#include "host/shell_folders.h"
#include "installer/elevation.h"
#include "installer/install_scheme.h"
#include "installer/main_window.h"
#include "installer/player_folder.h"
#include "installer/program.h"
#include "installer/variant.h"
#include "winutil/image_path.h"
#include "winutil/process_lookup.h"
#include "winutil/single_instance.h"

namespace {

constexpr char kPlayerImage[] = "foobar2000.exe";
constexpr uint32_t kRefusalFlags = 0x10040;  // information icon, set foreground

bool g_elevatedCopy = false;

[[noreturn]] void RefuseWithoutPlayer() {
  ShowMessage("您好，此安装程序需要您先启动Foobar2000媒体播放器后才可运行。"
              "请先启动Foobar2000播放器后在运行本安装向导。",
              kRefusalFlags, "温馨提示");
  ExitProgram(0);
}

// The folder of the running player's executable. Anything that is not
// plainly that folder (the player ended meanwhile, its modules could not be
// read) refuses, rather than installing somewhere else.
Text PortablePlayerFolder() {
  DWORD id = FindProcessId(kPlayerImage);
  if (id == 0) RefuseWithoutPlayer();
  Text folder = PlayerFolderFromImagePath(GetProcessImagePath(id));
  if (folder.IsEmpty()) RefuseWithoutPlayer();
  return folder;
}

}  // namespace

bool IsDirectory(TextRef path) {
  return PathIsDirectoryA(path.p ? path.p : "") == FILE_ATTRIBUTE_DIRECTORY;
}

void OnWindowCreated() {
  ReleaseText(SchemeName);
  SchemeName = VariantSchemeName();
  Text caption = JoinText(SchemeName, "-foobar2000配置安装程序");
  SetWindowTextA(MainWindow().window, caption.Str());

  Text instanceName("foobar2000_配置安装器");
  Text token = HandoffTokenFromCommandLine(GetCommandLineA());
  g_elevatedCopy = !token.IsEmpty() && AdoptInstanceMark(instanceName, HandoffEventName(token));
  if (!g_elevatedCopy) {
    Text message = JoinText("您已运行", SchemeName, "foobar2000配置安装器，请勿重复运行。");
    EnsureSingleInstance(&instanceName, true, &message, 0, true);
  }

  Text playerImage(kPlayerImage);
  if (!ProcessExists(playerImage)) RefuseWithoutPlayer();

  Text target;
  Text candidate = JoinText(GetSpecialFolder(kFolderAppData), "foobar2000");
  if (IsDirectory(candidate)) {
    target = JoinText(GetSpecialFolder(kFolderAppData), "foobar2000");
  } else {
    target = PortablePlayerFolder();
  }
  ReleaseText(TargetDir);
  TargetDir = static_cast<Text&&>(target);
  // The elevated copy was asked to install: it does so at once, unseen.
  if (g_elevatedCopy) InstallScheme();
}

bool StartedAsElevatedCopy() { return g_elevatedCopy; }
