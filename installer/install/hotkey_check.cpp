#include "installer/install/hotkey_check.h"

#include <windows.h>

namespace {

// Any id of the application range: only one is registered at a time.
constexpr int kTrialId = 1;

// The zero byte that ends the text at `at`, or null when the list ends first.
const uint8_t* TextEnd(const uint8_t* at, const uint8_t* end) {
  while (at < end && *at) ++at;
  return at < end ? at : nullptr;
}

}  // namespace

bool HotkeyIsFree(uint32_t modifiers, uint32_t key) {
  if (!RegisterHotKey(nullptr, kTrialId, modifiers, key)) return false;
  UnregisterHotKey(nullptr, kTrialId);
  return true;
}

Text HeldHotkeys(ByteView list, HotkeyTrial isFree) {
  Text held;
  const uint8_t* at = list.data;
  const uint8_t* end = list.data + list.size;
  while (end - at > 2) {
    const uint8_t* combination = at + 2;
    const uint8_t* combinationEnd = TextEnd(combination, end);
    const uint8_t* actionEnd = combinationEnd ? TextEnd(combinationEnd + 1, end) : nullptr;
    if (!actionEnd) break;
    if (!isFree(at[0], at[1])) {
      Text line = JoinText(reinterpret_cast<const char*>(combination), "：",
                           reinterpret_cast<const char*>(combinationEnd + 1));
      held = JoinText(held, line, "\r\n");
    }
    at = actionEnd + 1;
  }
  return held;
}

Text HeldHotkeysMessage(const Text& held) {
  if (held.IsEmpty()) return Text();
  return JoinText(
      "本方案的以下全局快捷键已被其他程序（或Windows本身）占用，在Foobar2000播放器中按下它们将不起作用：\r\n\r\n",
      held,
      "\r\n您可以关闭占用这些快捷键的程序，再启动Foobar2000播放器；也可以在Foobar2000播放器的"
      "参数选项中打开“键盘快捷键”，为这些功能另选其他的组合键。");
}
