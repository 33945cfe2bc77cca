#include "winutil/single_instance.h"

#include <windows.h>

#include "host/process/program.h"
#include "host/process/shared_objects.h"
#include "host/text/wide_text.h"
#include "host/ui/dialog.h"
#include "winutil/hex_digest.h"
#include "winutil/window_lookup.h"

namespace {

constexpr char kDefaultMessage[] = "对不起,该进程已打开!";
constexpr char kMessageTitle[] = "友情提醒:";
// The default instance name is the MD5 digest of this text.
constexpr char kDefaultNameSource[] = "你懒得输入，我就写死，略略";

// Held, never closed: the mark lives exactly as long as this process.
HANDLE g_instanceMark = nullptr;

[[noreturn]] void GiveWayToRunningInstance(bool showMessage, Text* message, int messageFlags,
                                           bool activateExisting) {
  if (showMessage) {
    Text defaultMessage;
    if (!message) {
      defaultMessage = Text(kDefaultMessage);
      message = &defaultMessage;
    }
    ShowMessage(*message, static_cast<uint32_t>(messageFlags), kMessageTitle);
  }
  if (activateExisting) {
    BringWindowToFront(FindProcessWindowByName(GetExecutableName()));
  }
  ExitProgram(0);
}

}  // namespace

bool MarkHeldElsewhere(InstanceMarkStep step, bool gotHandle, DWORD lastError) {
  // The mark of an installer of higher integrity (elevated) may be neither
  // opened nor created from here: Windows answers ERROR_ACCESS_DENIED.
  if (!gotHandle) return lastError == ERROR_ACCESS_DENIED;
  return step == InstanceMarkStep::kOpen || lastError == ERROR_ALREADY_EXISTS;
}

void EnsureSingleInstance(Text* instanceName, bool showMessage, Text* message, int messageFlags,
                          bool activateExisting) {
  Text omittedName;
  Text* name = instanceName ? instanceName : &omittedName;
  if (CompareText(*name, "") == 0) *name = Md5Hex(TextToBytes(kDefaultNameSource));

  HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, WideText(*name).Ptr());
  if (MarkHeldElsewhere(InstanceMarkStep::kOpen, opened != nullptr, GetLastError())) {
    GiveWayToRunningInstance(showMessage, message, messageFlags, activateExisting);
  }
  // Two instances started at the same moment can both miss the event above;
  // the one whose creation finds it already there gives way too.
  SetLastError(ERROR_SUCCESS);
  // The elevated copy that may take the mark over can run as an
  // administrator's account.
  g_instanceMark = CreateEventW(SharedWithAdministrators(), FALSE, FALSE, WideText(*name).Ptr());
  if (MarkHeldElsewhere(InstanceMarkStep::kCreate, g_instanceMark != nullptr, GetLastError())) {
    GiveWayToRunningInstance(showMessage, message, messageFlags, activateExisting);
  }
}

bool AdoptInstanceMark(TextRef instanceName, TextRef handoffName) {
  if (!handoffName.p || !*handoffName.p) return false;
  HANDLE handoff = OpenEventW(EVENT_MODIFY_STATE, FALSE, WideText(handoffName).Ptr());
  if (!handoff) return false;
  HANDLE mark = OpenEventW(SYNCHRONIZE, FALSE, WideText(instanceName).Ptr());
  if (mark) {
    g_instanceMark = mark;
    SetEvent(handoff);
  }
  CloseHandle(handoff);
  return mark != nullptr;
}
