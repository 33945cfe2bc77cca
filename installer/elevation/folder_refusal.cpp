#include "installer/elevation/folder_refusal.h"

#include "host/process/program.h"
#include "host/ui/dialog.h"
#include "installer/elevation/elevated_folder.h"

namespace {

constexpr uint32_t kRefusalFlags = 0x10010;  // error icon, set foreground

const char kNeedsAdministrator[] = "安装需要管理员权限才能修改foobar2000的配置文件夹：\r\n\r\n";

const RefusalWords kWords[] = {
    {kNeedsAdministrator,
     "\r\n\r\n但这个文件夹或它的某一级上级文件夹属于其他帐户，或者其他帐户也可以移动、删除、"
     "更改它或将在其中新建的文件。以管理员权限在这样的文件夹中安装并不安全，配置没有任何改动。"
     "\r\n\r\n请把foobar2000播放器移到您自己的文件夹中（例如“文档”），"
     "或请管理员去掉其他帐户对这个文件夹的写入权限，然后重新运行本安装程序。"},
    {kNeedsAdministrator,
     "\r\n\r\n但这个文件夹的路径上有链接或连接点（junction），它能把以管理员权限做的改动引到别处，"
     "配置没有任何改动。\r\n\r\n请把foobar2000播放器移到不经过链接的文件夹中，"
     "然后重新运行本安装程序。"},
    {kNeedsAdministrator,
     "\r\n\r\n但这个文件夹不在本机的磁盘上，无法确认别人不会在安装时更改它，配置没有任何改动。"
     "\r\n\r\n请把foobar2000播放器复制到本机磁盘上您自己的文件夹中，从那里启动它，"
     "然后重新运行本安装程序。"},
    {kNeedsAdministrator,
     "\r\n\r\n但未能打开这个文件夹或它的某一级上级文件夹，或读取它们的所有者和权限，"
     "无法确认在其中安装是安全的，配置没有任何改动。\r\n\r\n请确认这个文件夹仍然存在，"
     "或把foobar2000播放器移到您自己的文件夹中（例如“文档”），然后重新运行本安装程序。"},
    {"以管理员权限启动的安装程序没有接受要修改的文件夹：\r\n\r\n",
     "\r\n\r\n它不是正在运行的foobar2000播放器保存配置的文件夹，播放器可能已经关闭，"
     "或换成了另一个。配置没有任何改动。\r\n\r\n请只启动要安装配置的那一个foobar2000播放器，"
     "然后重新运行本安装程序。"},
};

}  // namespace

FolderRefusal RefusalOfHold(HoldRefusal why) {
  switch (why) {
    case HoldRefusal::kNetwork:
      return FolderRefusal::kNetwork;
    case HoldRefusal::kLink:
      return FolderRefusal::kLink;
    default:
      return FolderRefusal::kUnreadable;
  }
}

FolderRefusal RefusalOfVerdict(FolderVerdict verdict) {
  return verdict == FolderVerdict::kUnreadable ? FolderRefusal::kUnreadable
                                               : FolderRefusal::kOpenToAnother;
}

RefusalWords WordsOfRefusal(FolderRefusal why) { return kWords[static_cast<int>(why)]; }

void ShowFolderRefusal(FolderRefusal why, TextRef folder) {
  RefusalWords words = WordsOfRefusal(why);
  ShowMessageNamingPaths(words.before, folder, words.after, kRefusalFlags, "抱歉");
}

void RefuseFolder(FolderRefusal why, TextRef folder) {
  ShowFolderRefusal(why, folder);
  ExitProgram(0);
}

void EnsureSafeForAdministrator(const HeldPath& held, PSID self, TextRef folder) {
  if (held.Count() == 0) RefuseFolder(RefusalOfHold(held.Refusal()), folder);
  FolderVerdict verdict = JudgeHeldFolder(held, SystemFolderHoldSteps(), self);
  if (verdict != FolderVerdict::kAccepted) RefuseFolder(RefusalOfVerdict(verdict), folder);
}
