#include "installer/uninstall_entry.h"

#include "host/wide_text.h"
#include "winutil/hex_digest.h"
#include "winutil/image_version.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The kept folder as the program carries it, read back by the next install
// and by the restore; Windows' list does not show it.
constexpr wchar_t kKeptValue[] = L"Fb2kKeptConfiguration";

void AppendKeyPath(WideString& path, TextRef target) {
  path.Append(kUninstallKey);
  path.AppendText(UninstallKeyName(target));
}

bool SetString(const RegistrySteps& steps, HKEY key, const wchar_t* name,
               const WideString& value) {
  DWORD bytes = static_cast<DWORD>((value.Length() + 1) * sizeof(wchar_t));
  return steps.set(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.Str()), bytes) ==
         ERROR_SUCCESS;
}

bool SetNumber(const RegistrySteps& steps, HKEY key, const wchar_t* name, DWORD value) {
  return steps.set(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value) == ERROR_SUCCESS;
}

// The program's own file version, "major.minor".
void AppendOwnVersion(WideString& out) {
  uint32_t versionMs = 0;
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));  // RT_VERSION
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* block = loaded ? LockResource(loaded) : nullptr;
  if (!block || !ParseFileVersion(ByteView(block, SizeofResource(nullptr, found)), &versionMs)) {
    versionMs = 1u << 16;
  }
  char text[16];
  wsprintfA(text, "%u.%u", versionMs >> 16, versionMs & 0xFFFF);
  out.AppendText(text);
}

bool WriteValues(const RegistrySteps& steps, HKEY key, const UninstallFacts& facts) {
  WideString value;
  // "Brisko foobar2000配置 (D:\Tools\foobar2000)": two players' folders give
  // two entries that the user tells apart.
  value.AppendText(JoinText(facts.scheme, " foobar2000配置 ("));
  AppendLongPath(value, facts.target);
  value.Append(L")");
  bool written = SetString(steps, key, L"DisplayName", value);
  value.Clear();
  value.Append(L"\"");
  AppendLongPath(value, facts.restorer);
  value.Append(L"\" --restore \"");
  AppendLongPath(value, facts.kept);
  value.Append(L"\"");
  written = written && SetString(steps, key, L"UninstallString", value);
  value.Clear();
  AppendLongPath(value, facts.target);
  written = written && SetString(steps, key, L"InstallLocation", value);
  value.Clear();
  AppendLongPath(value, facts.restorer);
  value.Append(L",0");
  written = written && SetString(steps, key, L"DisplayIcon", value);
  value.Clear();
  AppendOwnVersion(value);
  written = written && SetString(steps, key, L"DisplayVersion", value);
  value.Clear();
  char date[16];
  wsprintfA(date, "%04u%02u%02u", facts.installed.wYear, facts.installed.wMonth,
            facts.installed.wDay);
  value.AppendText(date);
  written = written && SetString(steps, key, L"InstallDate", value);
  value.Clear();
  value.AppendText(facts.kept);
  written = written && SetString(steps, key, kKeptValue, value);
  return written && SetNumber(steps, key, L"EstimatedSize", facts.sizeKb) &&
         SetNumber(steps, key, L"NoModify", 1) && SetNumber(steps, key, L"NoRepair", 1);
}

const RegistrySteps kSystemSteps = {RegCreateKeyExW, RegSetValueExW};

}  // namespace

Text UninstallKeyName(TextRef target) {
  Text lowered = ToLowerText(target);
  Text digest = Md5Hex(ByteView(lowered.Str(), static_cast<uint32_t>(TextLength(lowered))),
                       false, true);
  return JoinText("Fb2kConfig-", digest);
}

const RegistrySteps& SystemRegistrySteps() { return kSystemSteps; }

bool RegisterUninstallEntry(const UninstallFacts& facts, const RegistrySteps& steps) {
  RemoveUninstallEntry(facts.target);
  WideString path;
  AppendKeyPath(path, facts.target);
  HKEY key = nullptr;
  if (steps.create(HKEY_CURRENT_USER, path.Str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                   nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool written = WriteValues(steps, key, facts);
  RegCloseKey(key);
  if (!written) RemoveUninstallEntry(facts.target);
  return written;
}

Text UninstallEntryKept(TextRef target) {
  WideString path;
  AppendKeyPath(path, target);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.Str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return Text();
  }
  wchar_t kept[MAX_PATH * 2] = {};
  DWORD type = 0;
  DWORD bytes = sizeof kept - sizeof(wchar_t);
  LSTATUS read = RegQueryValueExW(key, kKeptValue, nullptr, &type,
                                  reinterpret_cast<BYTE*>(kept), &bytes);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return Text();
  return TextFromWide(kept);
}

void RemoveUninstallEntry(TextRef target) {
  WideString path;
  AppendKeyPath(path, target);
  RegDeleteKeyW(HKEY_CURRENT_USER, path.Str());
}
