#include "installer/undo/uninstall_entry.h"

#include "host/process/process_list.h"
#include "host/text/wide_text.h"
#include "winutil/hex_digest.h"
#include "winutil/image_version.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The kept folder by its long names, as the command line names it, read
// back by the next install and by the restore (carried as every path from
// Windows is, so a short name that changed since reads as today's);
// Windows' list does not show it.
constexpr wchar_t kKeptValue[] = L"Fb2kKeptConfiguration";

constexpr char kKeyPrefix[] = "Fb2kConfig-";
constexpr int kKeyDigits = 16;

void AppendKeyPath(WideString& path, TextRef key) {
  path.Append(kUninstallKey);
  path.AppendText(key);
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
  AppendLongPath(value, facts.kept);
  written = written && SetString(steps, key, kKeptValue, value);
  return written && SetNumber(steps, key, L"EstimatedSize", facts.sizeKb) &&
         SetNumber(steps, key, L"NoModify", 1) && SetNumber(steps, key, L"NoRepair", 1);
}

const RegistrySteps kSystemSteps = {RegCreateKeyExW, RegSetValueExW};

}  // namespace

Text UninstallKeyName(TextRef target) {
  WideString path;
  AppendLongPath(path, target);
  wchar_t upper[kMaxComparedName];
  if (path.Length() == 0 || path.Length() > kMaxComparedName ||
      !UpperCaseName(path.Str(), path.Length(), upper, kMaxComparedName)) {
    return Text();
  }
  Text digest = Md5Hex(ByteView(upper, static_cast<uint32_t>(path.Length() * sizeof(wchar_t))),
                       false, true);
  if (TextLength(digest) != kKeyDigits) return Text();
  return JoinText(kKeyPrefix, digest);
}

bool IsUninstallKeyName(TextRef name) {
  const int prefixLength = TextLength(kKeyPrefix);
  if (TextLength(name) != prefixLength + kKeyDigits ||
      CompareText(LeftText(name, prefixLength), kKeyPrefix) != 0) {
    return false;
  }
  for (const char* c = name.p + prefixLength; *c; ++c) {
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
  }
  return true;
}

const RegistrySteps& SystemRegistrySteps() { return kSystemSteps; }

bool RegisterUninstallEntry(const UninstallFacts& facts, const RegistrySteps& steps) {
  if (!IsUninstallKeyName(facts.key)) return false;
  RemoveUninstallEntry(facts.key);
  WideString path;
  AppendKeyPath(path, facts.key);
  HKEY key = nullptr;
  if (steps.create(HKEY_CURRENT_USER, path.Str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                   nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool written = WriteValues(steps, key, facts);
  RegCloseKey(key);
  if (!written) RemoveUninstallEntry(facts.key);
  return written;
}

EntryRead ReadUninstallEntry(TextRef key, Text* kept) {
  *kept = Text();
  if (!IsUninstallKeyName(key)) return EntryRead::kNone;
  WideString path;
  AppendKeyPath(path, key);
  HKEY opened = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.Str(), 0, KEY_QUERY_VALUE, &opened);
  if (status == ERROR_FILE_NOT_FOUND) return EntryRead::kNone;
  if (status != ERROR_SUCCESS) return EntryRead::kUnreadable;
  wchar_t value[MAX_PATH * 2] = {};
  DWORD type = 0;
  DWORD bytes = sizeof value - sizeof(wchar_t);
  LSTATUS read = RegQueryValueExW(opened, kKeptValue, nullptr, &type,
                                  reinterpret_cast<BYTE*>(value), &bytes);
  RegCloseKey(opened);
  if (read != ERROR_SUCCESS || type != REG_SZ) return EntryRead::kUnreadable;
  *kept = PathFromWide(value);
  return kept->IsEmpty() ? EntryRead::kUnreadable : EntryRead::kFound;
}

void RemoveUninstallEntry(TextRef key) {
  if (!IsUninstallKeyName(key)) return;
  WideString path;
  AppendKeyPath(path, key);
  RegDeleteKeyW(HKEY_CURRENT_USER, path.Str());
}
