// The installers as shipped, read as files: the 32-bit deliverables in the
// distribution folder and their 64-bit twins. Headers, resources and imports
// are taken from the PE image directly (no loader involved, so the 32-bit
// files are checked from this 64-bit test as they are on disk).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "test_paths.h"

namespace {

std::string Narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// A resource type or name: a number, or a string when `name` is not empty.
struct ResourceKey {
  uint16_t id;
  std::wstring name;
};

struct ImportedDll {
  std::string name;
  std::vector<std::string> functions;  // "#<n>" for an import by ordinal
};

class PeImage {
 public:
  // Fails the current test (and returns false) on a malformed image.
  bool Load(const std::string& path) {
    bytes_ = ReadWholeFileBytes(path);
    if (bytes_.size() < 0x40 || U16(0) != 0x5A4D) return Bad("no MZ header: " + path);
    uint32_t pe = U32(0x3C);
    if (!Has(pe, 24) || U32(pe) != 0x00004550) return Bad("no PE signature");
    machine = U16(pe + 4);
    uint16_t sectionCount = U16(pe + 6);
    uint16_t optionalSize = U16(pe + 20);
    size_t optional = pe + 24;
    if (!Has(optional, optionalSize) || optionalSize < 72) return Bad("short optional header");
    magic = U16(optional);
    osVersion = {U16(optional + 40), U16(optional + 42)};
    subsystemVersion = {U16(optional + 48), U16(optional + 50)};
    subsystem = U16(optional + 68);
    size_t directories = optional + (magic == 0x20B ? 112 : 96);
    uint32_t directoryCount = U32(directories - 4);
    if (directoryCount < 3 || !Has(directories, 3 * 8)) return Bad("too few data directories");
    importRva_ = U32(directories + 8);
    resourceRva_ = U32(directories + 16);
    size_t table = optional + optionalSize;
    if (!Has(table, sectionCount * 40u)) return Bad("short section table");
    for (uint16_t i = 0; i < sectionCount; ++i) {
      size_t s = table + i * 40u;
      sections_.push_back({U32(s + 12), std::max(U32(s + 8), U32(s + 16)), U32(s + 20), U32(s + 16)});
    }
    return true;
  }

  uint16_t machine = 0, magic = 0, subsystem = 0;
  std::pair<uint16_t, uint16_t> osVersion, subsystemVersion;  // major, minor

  std::vector<ImportedDll> Imports() const {
    std::vector<ImportedDll> dlls;
    size_t at = Offset(importRva_);
    for (; at != kNone && Has(at, 20) && U32(at + 12) != 0; at += 20) {
      ImportedDll dll;
      dll.name = CString(Offset(U32(at + 12)));
      uint32_t thunks = U32(at) ? U32(at) : U32(at + 16);  // the lookup table, else the address table
      size_t t = Offset(thunks);
      size_t step = magic == 0x20B ? 8 : 4;
      for (; t != kNone && Has(t, step); t += step) {
        uint64_t entry = step == 8 ? (static_cast<uint64_t>(U32(t + 4)) << 32 | U32(t)) : U32(t);
        if (entry == 0) break;
        uint64_t ordinalFlag = step == 8 ? 1ULL << 63 : 1ULL << 31;
        if (entry & ordinalFlag) {
          dll.functions.push_back("#" + std::to_string(entry & 0xFFFF));
        } else {
          dll.functions.push_back(CString(Offset(static_cast<uint32_t>(entry & 0x7FFFFFFF)) + 2));
        }
      }
      dlls.push_back(dll);
    }
    return dlls;
  }

  // Every resource of a type: its name or id and its first language's data.
  std::vector<std::pair<ResourceKey, std::string>> Resources(uint16_t type) const {
    std::vector<std::pair<ResourceKey, std::string>> found;
    size_t root = Offset(resourceRva_);
    if (root == kNone) return found;
    for (const auto& typeEntry : DirectoryEntries(root, root)) {
      if (!typeEntry.key.name.empty() || typeEntry.key.id != type || !typeEntry.isDirectory) continue;
      for (const auto& nameEntry : DirectoryEntries(root, root + typeEntry.offset)) {
        if (!nameEntry.isDirectory) continue;
        auto languages = DirectoryEntries(root, root + nameEntry.offset);
        if (languages.empty() || languages[0].isDirectory) continue;
        size_t dataEntry = root + languages[0].offset;
        size_t data = Has(dataEntry, 16) ? Offset(U32(dataEntry)) : kNone;
        uint32_t size = Has(dataEntry, 16) ? U32(dataEntry + 4) : 0;
        if (data == kNone || !Has(data, size)) continue;
        found.push_back({nameEntry.key, std::string(reinterpret_cast<const char*>(&bytes_[data]), size)});
      }
    }
    return found;
  }

  // The data of one resource, found as the loader finds it (string names
  // compared without regard to case); false if there is none.
  bool Resource(uint16_t type, const ResourceKey& key, std::string* data) const {
    for (const auto& r : Resources(type)) {
      bool same = key.name.empty() ? r.first.name.empty() && r.first.id == key.id
                                   : _wcsicmp(r.first.name.c_str(), key.name.c_str()) == 0;
      if (same) {
        *data = r.second;
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  struct Section {
    uint32_t va, size, raw, rawSize;
  };
  struct DirectoryEntry {
    ResourceKey key;
    bool isDirectory;
    uint32_t offset;  // from the start of the resource section
  };

  bool Bad(const std::string& why) {
    ADD_FAILURE() << why;
    return false;
  }
  bool Has(size_t at, size_t count) const { return at <= bytes_.size() && bytes_.size() - at >= count; }
  uint16_t U16(size_t at) const { return Has(at, 2) ? static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8) : 0; }
  uint32_t U32(size_t at) const { return Has(at, 4) ? U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16 : 0; }

  size_t Offset(uint32_t rva) const {
    if (rva == 0) return kNone;
    for (const Section& s : sections_)
      if (rva >= s.va && rva - s.va < s.rawSize) return s.raw + (rva - s.va);
    return kNone;
  }

  std::string CString(size_t at) const {
    std::string s;
    while (at != kNone && at < bytes_.size() && bytes_[at]) s += static_cast<char>(bytes_[at++]);
    return s;
  }

  std::vector<DirectoryEntry> DirectoryEntries(size_t root, size_t directory) const {
    std::vector<DirectoryEntry> entries;
    if (!Has(directory, 16)) return entries;
    size_t count = static_cast<size_t>(U16(directory + 12)) + U16(directory + 14);
    for (size_t i = 0; i < count && Has(directory + 16 + i * 8, 8); ++i) {
      size_t e = directory + 16 + i * 8;
      uint32_t name = U32(e), target = U32(e + 4);
      DirectoryEntry entry{{0, L""}, (target & 0x80000000u) != 0, target & 0x7FFFFFFFu};
      if (name & 0x80000000u) {
        size_t s = root + (name & 0x7FFFFFFFu);
        for (uint16_t k = 0, n = U16(s); k < n; ++k) entry.key.name += static_cast<wchar_t>(U16(s + 2 + k * 2u));
      } else {
        entry.key.id = static_cast<uint16_t>(name);
      }
      entries.push_back(entry);
    }
    return entries;
  }

  std::vector<uint8_t> bytes_;
  std::vector<Section> sections_;
  uint32_t importRva_ = 0, resourceRva_ = 0;
};

// The strings of a version resource's first string table, by key.
std::map<std::wstring, std::wstring> VersionStrings(const std::string& block) {
  std::map<std::wstring, std::wstring> strings;
  auto u16 = [&](size_t at) -> uint16_t {
    return at + 2 <= block.size() ? static_cast<uint16_t>(static_cast<uint8_t>(block[at]) |
                                                          static_cast<uint8_t>(block[at + 1]) << 8)
                                  : 0;
  };
  auto align = [](size_t at) { return (at + 3) & ~static_cast<size_t>(3); };
  // One node: length, value length, type, key; value and children follow.
  struct Node {
    std::wstring key;
    size_t value, valueBytes, children, end;
  };
  auto node = [&](size_t at, Node* n) {
    uint16_t length = u16(at), valueLength = u16(at + 2), type = u16(at + 4);
    if (length < 6 || at + length > block.size()) return false;
    size_t p = at + 6;
    n->key.clear();
    while (p + 2 <= at + length && u16(p) != 0) {
      n->key += static_cast<wchar_t>(u16(p));
      p += 2;
    }
    n->value = align(p + 2);
    n->valueBytes = type == 1 ? valueLength * 2u : valueLength;
    n->children = align(n->value + n->valueBytes);
    n->end = at + length;
    return true;
  };
  Node root;
  if (!node(0, &root) || root.key != L"VS_VERSION_INFO") return strings;
  for (size_t at = root.children; at < root.end;) {
    Node info;
    if (!node(at, &info)) break;
    if (info.key == L"StringFileInfo") {
      Node table;
      if (node(info.children, &table)) {
        for (size_t s = table.children; s < table.end;) {
          Node str;
          if (!node(s, &str)) break;
          std::wstring value;
          for (size_t v = str.value; v + 2 <= str.value + str.valueBytes && u16(v) != 0; v += 2)
            value += static_cast<wchar_t>(u16(v));
          strings[str.key] = value;
          s = align(str.end);
        }
      }
    }
    at = align(info.end);
  }
  return strings;
}

// The text of the XML element around `at`.
std::string ElementAround(const std::string& xml, size_t at) {
  size_t open = xml.rfind('<', at), close = xml.find('>', at);
  if (open == std::string::npos || close == std::string::npos) return std::string();
  return xml.substr(open, close - open + 1);
}

// DLLs that come with Windows itself.
const char* const kSystemDlls[] = {"kernel32.dll", "user32.dll",   "gdi32.dll",    "shell32.dll",
                                   "shlwapi.dll",  "advapi32.dll", "comctl32.dll", "msvcrt.dll",
                                   "ole32.dll",    "oleaut32.dll"};

// Windows versions as _WIN32_WINNT writes them.
constexpr uint16_t kWindows2000 = 0x0500, kWindowsXP = 0x0501, kWindowsXP64 = 0x0502,
                   kWindowsVista = 0x0600;

struct Build {
  bool is64;
  uint16_t machine;
  uint16_t magic;
  uint16_t floor;  // the oldest Windows the build runs on
};
const Build kBuilds[] = {{false, 0x014C, 0x10B, kWindowsXP}, {true, 0x8664, 0x20B, kWindowsXP64}};

// Every function the installers may import, with the first Windows that has
// it: the "Minimum supported client" of Microsoft's documentation (which
// names nothing older than Windows 2000). A new import goes here only with
// its version; one newer than the build's floor fails the test and must be
// looked up at run time instead (host/process/system_functions.h), as the Vista ones
// at the end of the list are.
struct KnownImport {
  const char* dll;
  const char* function;
  uint16_t since;
};
const KnownImport kKnownImports[] = {
    {"advapi32.dll", "AdjustTokenPrivileges", kWindows2000},
    {"advapi32.dll", "ConvertSidToStringSidA", kWindows2000},
    {"advapi32.dll", "ConvertStringSecurityDescriptorToSecurityDescriptorA", kWindows2000},
    {"advapi32.dll", "CryptAcquireContextA", kWindowsXP},
    {"advapi32.dll", "CryptCreateHash", kWindowsXP},
    {"advapi32.dll", "CryptDestroyHash", kWindowsXP},
    {"advapi32.dll", "CryptGenRandom", kWindowsXP},
    {"advapi32.dll", "CryptGetHashParam", kWindowsXP},
    {"advapi32.dll", "CryptHashData", kWindowsXP},
    {"advapi32.dll", "CryptReleaseContext", kWindowsXP},
    {"advapi32.dll", "EqualSid", kWindows2000},
    {"advapi32.dll", "GetSecurityDescriptorDacl", kWindows2000},
    {"advapi32.dll", "GetSecurityDescriptorOwner", kWindows2000},
    {"advapi32.dll", "GetSecurityInfo", kWindowsXP},
    {"advapi32.dll", "GetTokenInformation", kWindows2000},
    {"advapi32.dll", "LookupPrivilegeValueW", kWindows2000},
    {"advapi32.dll", "OpenProcessToken", kWindows2000},
    {"advapi32.dll", "RegCloseKey", kWindows2000},
    {"advapi32.dll", "RegCreateKeyExW", kWindows2000},
    {"advapi32.dll", "RegDeleteKeyW", kWindows2000},
    {"advapi32.dll", "RegOpenKeyExW", kWindows2000},
    {"advapi32.dll", "RegQueryValueExW", kWindows2000},
    {"advapi32.dll", "RegSetValueExW", kWindows2000},
    {"gdi32.dll", "CreateFontIndirectA", kWindows2000},
    {"gdi32.dll", "CreateFontIndirectW", kWindows2000},
    {"gdi32.dll", "DeleteObject", kWindows2000},
    {"gdi32.dll", "GetDeviceCaps", kWindows2000},
    {"gdi32.dll", "GetStockObject", kWindows2000},
    {"gdi32.dll", "SetBkColor", kWindows2000},
    {"gdi32.dll", "SetTextColor", kWindows2000},
    {"kernel32.dll", "__C_specific_handler", kWindowsXP64},  // 64-bit only
    {"kernel32.dll", "CloseHandle", kWindows2000},
    {"kernel32.dll", "CompareStringA", kWindows2000},
    {"kernel32.dll", "CompareStringW", kWindows2000},
    {"kernel32.dll", "CopyFileA", kWindowsXP},
    {"kernel32.dll", "CopyFileW", kWindowsXP},
    {"kernel32.dll", "CreateDirectoryA", kWindowsXP},
    {"kernel32.dll", "CreateDirectoryW", kWindowsXP},
    {"kernel32.dll", "CreateEventA", kWindowsXP},
    {"kernel32.dll", "CreateEventW", kWindowsXP},
    {"kernel32.dll", "CreateFileA", kWindowsXP},
    {"kernel32.dll", "CreateFileW", kWindowsXP},
    {"kernel32.dll", "CreateProcessW", kWindows2000},
    {"kernel32.dll", "CreateSemaphoreW", kWindowsXP},
    {"kernel32.dll", "CreateToolhelp32Snapshot", kWindowsXP},
    {"kernel32.dll", "DeleteCriticalSection", kWindowsXP},
    {"kernel32.dll", "DeleteFileA", kWindowsXP},
    {"kernel32.dll", "DeleteFileW", kWindowsXP},
    {"kernel32.dll", "DosDateTimeToFileTime", kWindows2000},
    {"kernel32.dll", "EnterCriticalSection", kWindowsXP},
    {"kernel32.dll", "EnumResourceNamesA", kWindows2000},
    {"kernel32.dll", "EnumResourceNamesW", kWindows2000},
    {"kernel32.dll", "ExitProcess", kWindowsXP},
    {"kernel32.dll", "FindClose", kWindowsXP},
    {"kernel32.dll", "FindFirstFileA", kWindowsXP},
    {"kernel32.dll", "FindFirstFileW", kWindowsXP},
    {"kernel32.dll", "FindNextFileA", kWindowsXP},
    {"kernel32.dll", "FindNextFileW", kWindowsXP},
    {"kernel32.dll", "FindResourceA", kWindows2000},
    {"kernel32.dll", "FindResourceW", kWindows2000},
    {"kernel32.dll", "FlushFileBuffers", kWindowsXP},
    {"kernel32.dll", "FreeEnvironmentStringsA", kWindowsXP},
    {"kernel32.dll", "FreeEnvironmentStringsW", kWindowsXP},
    {"kernel32.dll", "FreeLibrary", kWindowsXP},
    {"kernel32.dll", "GetCommandLineA", kWindowsXP},
    {"kernel32.dll", "GetCommandLineW", kWindowsXP},
    {"kernel32.dll", "GetCurrentProcess", kWindowsXP},
    {"kernel32.dll", "GetCurrentProcessId", kWindowsXP},
    {"kernel32.dll", "GetDriveTypeW", kWindowsXP},
    {"kernel32.dll", "GetEnvironmentStrings", kWindowsXP},
    {"kernel32.dll", "GetEnvironmentStringsW", kWindowsXP},
    {"kernel32.dll", "GetExitCodeProcess", kWindowsXP},
    {"kernel32.dll", "GetFileAttributesA", kWindowsXP},
    {"kernel32.dll", "GetFileAttributesW", kWindowsXP},
    {"kernel32.dll", "GetFileInformationByHandle", kWindowsXP},
    {"kernel32.dll", "GetFileSizeEx", kWindowsXP},
    {"kernel32.dll", "GetFileType", kWindowsXP},
    {"kernel32.dll", "GetFullPathNameW", kWindowsXP},
    {"kernel32.dll", "GetLastError", kWindowsXP},
    {"kernel32.dll", "GetLocalTime", kWindows2000},
    {"kernel32.dll", "GetLongPathNameW", kWindowsXP},
    {"kernel32.dll", "GetModuleFileNameA", kWindowsXP},
    {"kernel32.dll", "GetModuleFileNameW", kWindowsXP},
    {"kernel32.dll", "GetModuleHandleA", kWindowsXP},
    {"kernel32.dll", "GetModuleHandleW", kWindowsXP},
    {"kernel32.dll", "GetProcAddress", kWindowsXP},
    {"kernel32.dll", "GetProcessHeap", kWindowsXP},
    {"kernel32.dll", "GetShortPathNameW", kWindowsXP},
    {"kernel32.dll", "GetStartupInfoA", kWindowsXP},
    {"kernel32.dll", "GetSystemDirectoryA", kWindows2000},
    {"kernel32.dll", "GetSystemDirectoryW", kWindows2000},
    {"kernel32.dll", "GetTempPathA", kWindowsXP},
    {"kernel32.dll", "GetTempPathW", kWindowsXP},
    {"kernel32.dll", "GetTickCount", kWindows2000},
    {"kernel32.dll", "HeapAlloc", kWindowsXP},
    {"kernel32.dll", "HeapFree", kWindowsXP},
    {"kernel32.dll", "InitializeCriticalSection", kWindowsXP},
    {"kernel32.dll", "LCMapStringW", kWindows2000},
    {"kernel32.dll", "LeaveCriticalSection", kWindowsXP},
    {"kernel32.dll", "LoadLibraryA", kWindowsXP},
    {"kernel32.dll", "LoadLibraryExA", kWindowsXP},
    {"kernel32.dll", "LoadLibraryExW", kWindowsXP},
    {"kernel32.dll", "LoadResource", kWindows2000},
    {"kernel32.dll", "LocalFree", kWindowsXP},
    {"kernel32.dll", "LockResource", kWindows2000},
    {"kernel32.dll", "Module32First", kWindowsXP},
    {"kernel32.dll", "Module32FirstW", kWindowsXP},
    {"kernel32.dll", "MoveFileA", kWindowsXP},
    {"kernel32.dll", "MoveFileW", kWindowsXP},
    {"kernel32.dll", "MulDiv", kWindows2000},
    {"kernel32.dll", "MultiByteToWideChar", kWindows2000},
    {"kernel32.dll", "OpenEventA", kWindowsXP},
    {"kernel32.dll", "OpenEventW", kWindowsXP},
    {"kernel32.dll", "OpenProcess", kWindowsXP},
    {"kernel32.dll", "OpenSemaphoreW", kWindowsXP},
    {"kernel32.dll", "Process32First", kWindowsXP},
    {"kernel32.dll", "Process32FirstW", kWindowsXP},
    {"kernel32.dll", "Process32Next", kWindowsXP},
    {"kernel32.dll", "Process32NextW", kWindowsXP},
    {"kernel32.dll", "ProcessIdToSessionId", kWindowsXP},
    {"kernel32.dll", "ReadFile", kWindowsXP},
    {"kernel32.dll", "RemoveDirectoryA", kWindowsXP},
    {"kernel32.dll", "RemoveDirectoryW", kWindowsXP},
    {"kernel32.dll", "SetCurrentDirectoryA", kWindowsXP},
    {"kernel32.dll", "SetCurrentDirectoryW", kWindowsXP},
    {"kernel32.dll", "SetEvent", kWindowsXP},
    {"kernel32.dll", "SetFileAttributesA", kWindowsXP},
    {"kernel32.dll", "SetFileAttributesW", kWindowsXP},
    {"kernel32.dll", "SetFilePointerEx", kWindowsXP},
    {"kernel32.dll", "SetFileTime", kWindowsXP},
    {"kernel32.dll", "SetLastError", kWindowsXP},
    {"kernel32.dll", "SetUnhandledExceptionFilter", kWindowsXP},
    {"kernel32.dll", "SizeofResource", kWindows2000},
    {"kernel32.dll", "Sleep", kWindowsXP},
    {"kernel32.dll", "TerminateProcess", kWindowsXP},
    {"kernel32.dll", "TlsGetValue", kWindowsXP},
    {"kernel32.dll", "VirtualProtect", kWindowsXP},
    {"kernel32.dll", "VirtualQuery", kWindowsXP},
    {"kernel32.dll", "WaitForMultipleObjects", kWindowsXP},
    {"kernel32.dll", "WaitForSingleObject", kWindowsXP},
    {"kernel32.dll", "WideCharToMultiByte", kWindows2000},
    {"kernel32.dll", "WriteFile", kWindowsXP},
    {"ole32.dll", "CoCreateInstance", kWindows2000},
    {"ole32.dll", "CoInitialize", kWindows2000},
    {"ole32.dll", "CoUninitialize", kWindows2000},
    {"oleaut32.dll", "SysAllocString", kWindows2000},
    {"oleaut32.dll", "SysFreeString", kWindows2000},
    {"oleaut32.dll", "VariantInit", kWindows2000},
    {"shell32.dll", "ShellExecuteExA", kWindowsXP},
    {"shell32.dll", "ShellExecuteExW", kWindowsXP},
    {"shell32.dll", "SHGetSpecialFolderPathA", kWindows2000},
    {"shell32.dll", "SHGetSpecialFolderPathW", kWindows2000},
    {"shlwapi.dll", "PathIsDirectoryA", kWindows2000},
    {"shlwapi.dll", "PathIsDirectoryW", kWindows2000},
    {"user32.dll", "CreateWindowExA", kWindows2000},
    {"user32.dll", "CreateWindowExW", kWindows2000},
    {"user32.dll", "DefWindowProcA", kWindows2000},
    {"user32.dll", "DefWindowProcW", kWindows2000},
    {"user32.dll", "DestroyWindow", kWindows2000},
    {"user32.dll", "DispatchMessageA", kWindows2000},
    {"user32.dll", "DispatchMessageW", kWindows2000},
    {"user32.dll", "EnableWindow", kWindows2000},
    {"user32.dll", "EnumWindows", kWindows2000},
    {"user32.dll", "FindWindowA", kWindows2000},
    {"user32.dll", "FindWindowExA", kWindows2000},
    {"user32.dll", "FindWindowExW", kWindows2000},
    {"user32.dll", "FindWindowW", kWindows2000},
    {"user32.dll", "GetClassNameA", kWindows2000},
    {"user32.dll", "GetClassNameW", kWindows2000},
    {"user32.dll", "GetDC", kWindows2000},
    {"user32.dll", "GetDlgCtrlID", kWindows2000},
    {"user32.dll", "GetFocus", kWindows2000},
    {"user32.dll", "GetKeyState", kWindows2000},
    {"user32.dll", "GetMessageA", kWindows2000},
    {"user32.dll", "GetMessageW", kWindows2000},
    {"user32.dll", "GetSystemMetrics", kWindows2000},
    {"user32.dll", "GetWindow", kWindows2000},
    {"user32.dll", "GetWindowTextA", kWindows2000},
    {"user32.dll", "GetWindowTextLengthA", kWindows2000},
    {"user32.dll", "GetWindowTextLengthW", kWindows2000},
    {"user32.dll", "GetWindowTextW", kWindows2000},
    {"user32.dll", "GetShellWindow", kWindows2000},
    {"user32.dll", "GetWindowThreadProcessId", kWindows2000},
    {"user32.dll", "IsChild", kWindows2000},
    {"user32.dll", "IsWindow", kWindows2000},
    {"user32.dll", "IsWindowEnabled", kWindows2000},
    {"user32.dll", "IsWindowVisible", kWindows2000},
    {"user32.dll", "LoadCursorA", kWindows2000},
    {"user32.dll", "LoadCursorW", kWindows2000},
    {"user32.dll", "LoadIconA", kWindows2000},
    {"user32.dll", "LoadIconW", kWindows2000},
    {"user32.dll", "LoadImageA", kWindows2000},
    {"user32.dll", "LoadImageW", kWindows2000},
    {"user32.dll", "MessageBoxA", kWindows2000},
    {"user32.dll", "MessageBoxW", kWindows2000},
    {"user32.dll", "MsgWaitForMultipleObjects", kWindows2000},
    {"user32.dll", "PeekMessageA", kWindows2000},
    {"user32.dll", "PeekMessageW", kWindows2000},
    {"user32.dll", "PostMessageW", kWindows2000},
    {"user32.dll", "PostQuitMessage", kWindows2000},
    {"user32.dll", "RegisterClassExA", kWindows2000},
    {"user32.dll", "RegisterClassExW", kWindows2000},
    // The hotkey functions are in user32.dll from the first Win32 versions on
    // (Windows NT 3.1 and 95); UnregisterHotKey's page names Windows 2000.
    {"user32.dll", "RegisterHotKey", kWindows2000},
    {"user32.dll", "ReleaseDC", kWindows2000},
    {"user32.dll", "SendMessageA", kWindows2000},
    {"user32.dll", "SendMessageW", kWindows2000},
    {"user32.dll", "SetFocus", kWindows2000},
    {"user32.dll", "SetForegroundWindow", kWindows2000},
    {"user32.dll", "SetWindowPos", kWindows2000},
    {"user32.dll", "SetWindowTextA", kWindows2000},
    {"user32.dll", "SetWindowTextW", kWindows2000},
    {"user32.dll", "ShowWindow", kWindows2000},
    {"user32.dll", "TranslateMessage", kWindows2000},
    {"user32.dll", "UnregisterHotKey", kWindows2000},
    {"user32.dll", "wsprintfA", kWindows2000},
    // The C runtime that comes with Windows. Microsoft documents these with
    // the C runtime, not per Windows version; each is in the msvcrt.dll of
    // Windows 2000 (the 64-bit ones in that of Windows XP x64).
    {"msvcrt.dll", "__getmainargs", kWindows2000},
    {"msvcrt.dll", "__initenv", kWindows2000},
    {"msvcrt.dll", "__iob_func", kWindowsXP64},
    {"msvcrt.dll", "__p__acmdln", kWindows2000},
    {"msvcrt.dll", "__p__commode", kWindows2000},
    {"msvcrt.dll", "__p__fmode", kWindows2000},
    {"msvcrt.dll", "__set_app_type", kWindows2000},
    {"msvcrt.dll", "__setusermatherr", kWindows2000},
    {"msvcrt.dll", "_acmdln", kWindows2000},
    {"msvcrt.dll", "_amsg_exit", kWindows2000},
    {"msvcrt.dll", "_cexit", kWindows2000},
    {"msvcrt.dll", "_commode", kWindows2000},
    {"msvcrt.dll", "_errno", kWindows2000},
    {"msvcrt.dll", "_filelengthi64", kWindows2000},
    {"msvcrt.dll", "_fileno", kWindows2000},
    {"msvcrt.dll", "_fmode", kWindows2000},
    {"msvcrt.dll", "_initterm", kWindows2000},
    {"msvcrt.dll", "_iob", kWindows2000},
    {"msvcrt.dll", "_onexit", kWindows2000},
    {"msvcrt.dll", "abort", kWindows2000},
    {"msvcrt.dll", "calloc", kWindows2000},
    {"msvcrt.dll", "exit", kWindows2000},
    {"msvcrt.dll", "fclose", kWindows2000},
    {"msvcrt.dll", "ferror", kWindows2000},
    {"msvcrt.dll", "fflush", kWindows2000},
    {"msvcrt.dll", "fgetpos", kWindows2000},
    {"msvcrt.dll", "fopen", kWindows2000},
    {"msvcrt.dll", "fprintf", kWindows2000},
    {"msvcrt.dll", "fread", kWindows2000},
    {"msvcrt.dll", "free", kWindows2000},
    {"msvcrt.dll", "fseek", kWindows2000},
    {"msvcrt.dll", "fsetpos", kWindows2000},
    {"msvcrt.dll", "ftell", kWindows2000},
    {"msvcrt.dll", "fwrite", kWindows2000},
    {"msvcrt.dll", "malloc", kWindows2000},
    {"msvcrt.dll", "memcmp", kWindows2000},
    {"msvcrt.dll", "memcpy", kWindows2000},
    {"msvcrt.dll", "memmove", kWindows2000},
    {"msvcrt.dll", "memset", kWindows2000},
    {"msvcrt.dll", "qsort", kWindows2000},
    {"msvcrt.dll", "signal", kWindows2000},
    {"msvcrt.dll", "strcmp", kWindows2000},
    {"msvcrt.dll", "strlen", kWindows2000},
    {"msvcrt.dll", "strncmp", kWindows2000},
    {"msvcrt.dll", "vfprintf", kWindows2000},
    // Looked up at run time where Windows has them; never imported.
    {"kernel32.dll", "GetFinalPathNameByHandleA", kWindowsVista},
    {"kernel32.dll", "QueryFullProcessImageNameA", kWindowsVista},
};

std::string VersionName(uint16_t version) {
  char name[16];
  snprintf(name, sizeof name, "%u.%u", version >> 8, version & 0xFF);
  return name;
}

struct Case {
  size_t variant;
  size_t build;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << kTestVariants[c.variant].folder << (kBuilds[c.build].is64 ? " x64" : " x86");
}

class ShippedInstaller : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    variant_ = &kTestVariants[GetParam().variant];
    build_ = &kBuilds[GetParam().build];
    path_ = std::string(build_->is64 ? FB2K_DIST_DIR : FB2K_DIST32_DIR) + "\\" + variant_->folder + "-installer.exe";
    ASSERT_TRUE(image_.Load(path_)) << path_;
  }

  const TestVariant* variant_ = nullptr;
  const Build* build_ = nullptr;
  std::string path_;
  PeImage image_;
};

TEST_P(ShippedInstaller, IsAGuiProgramForItsMachine) {
  EXPECT_EQ(image_.machine, build_->machine);
  EXPECT_EQ(image_.magic, build_->magic);
  EXPECT_EQ(image_.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST_P(ShippedInstaller, HeadersNameTheOldestWindowsItRunsOn) {
  std::pair<uint16_t, uint16_t> floor = {build_->floor >> 8, build_->floor & 0xFF};
  EXPECT_EQ(image_.osVersion, floor) << "OS version " << image_.osVersion.first << "." << image_.osVersion.second;
  EXPECT_EQ(image_.subsystemVersion, floor)
      << "subsystem version " << image_.subsystemVersion.first << "." << image_.subsystemVersion.second;
}

TEST_P(ShippedInstaller, ImportsOnlyFunctionsOfItsOldestWindows) {
  auto dlls = image_.Imports();
  ASSERT_FALSE(dlls.empty());
  for (const ImportedDll& dll : dlls) {
    for (const std::string& function : dll.functions) {
      const KnownImport* known = nullptr;
      for (const KnownImport& k : kKnownImports) {
        if (_stricmp(k.dll, dll.name.c_str()) == 0 && function == k.function) known = &k;
      }
      if (!known) {
        ADD_FAILURE() << dll.name << "!" << function
                      << " is not in the list of known imports: add it with its first Windows version";
        continue;
      }
      EXPECT_LE(known->since, build_->floor)
          << dll.name << "!" << function << " needs Windows " << VersionName(known->since)
          << ", newer than " << VersionName(build_->floor) << ": look it up at run time";
    }
  }
}

TEST_P(ShippedInstaller, ManifestRunsAsInvokerWithCommonControls6) {
  auto manifests = image_.Resources(24);  // RT_MANIFEST
  ASSERT_EQ(manifests.size(), 1u);
  EXPECT_TRUE(manifests[0].first.name.empty());
  EXPECT_EQ(manifests[0].first.id, 1);
  const std::string& xml = manifests[0].second;

  size_t level = xml.find("requestedExecutionLevel");
  ASSERT_NE(level, std::string::npos);
  EXPECT_NE(ElementAround(xml, level).find("level=\"asInvoker\""), std::string::npos) << ElementAround(xml, level);

  size_t controls = xml.find("\"Microsoft.Windows.Common-Controls\"");
  ASSERT_NE(controls, std::string::npos);
  std::string identity = ElementAround(xml, controls);
  EXPECT_NE(identity.find("version=\"6.0.0.0\""), std::string::npos) << identity;
  EXPECT_NE(identity.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos) << identity;
}

// System DPI awareness: Windows Vista and later draw the window at the
// display's scale instead of stretching it; XP does not know the element.
TEST_P(ShippedInstaller, ManifestDeclaresSystemDpiAwareness) {
  auto manifests = image_.Resources(24);  // RT_MANIFEST
  ASSERT_EQ(manifests.size(), 1u);
  const std::string& xml = manifests[0].second;
  size_t application = xml.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">");
  ASSERT_NE(application, std::string::npos);
  size_t settings = xml.find("<windowsSettings>", application);
  ASSERT_NE(settings, std::string::npos);
  size_t element = xml.find("<dpiAware ", settings);
  ASSERT_NE(element, std::string::npos);
  EXPECT_LT(element, xml.find("</windowsSettings>", settings));
  EXPECT_EQ(ElementAround(xml, element),
            "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">");
  size_t value = xml.find('>', element) + 1;
  EXPECT_EQ(xml.substr(value, xml.find('<', value) - value), "true");
}

TEST_P(ShippedInstaller, IconGroupHoldsOne32x32Image) {
  std::string group;
  ASSERT_TRUE(image_.Resource(14, {0, L"DEFAULT_ICON"}, &group));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), 6u + 14u);
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(group[at]) | static_cast<uint8_t>(group[at + 1]) << 8); };
  EXPECT_EQ(u16(0), 0);
  EXPECT_EQ(u16(2), 1) << "an icon, not a cursor";
  ASSERT_EQ(u16(4), 1) << "images in the group";
  EXPECT_EQ(static_cast<uint8_t>(group[6]), 32) << "width";
  EXPECT_EQ(static_cast<uint8_t>(group[7]), 32) << "height";
  uint32_t bytesInRes = u16(6 + 8) | static_cast<uint32_t>(u16(6 + 10)) << 16;
  uint16_t iconId = u16(6 + 12);
  std::string icon;
  ASSERT_TRUE(image_.Resource(3, {iconId, L""}, &icon)) << "RT_ICON " << iconId;  // RT_ICON
  EXPECT_EQ(icon.size(), bytesInRes);
  ASSERT_GE(icon.size(), sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER header;
  memcpy(&header, icon.data(), sizeof header);
  EXPECT_EQ(header.biWidth, 32);
  EXPECT_EQ(header.biHeight, 64) << "image and mask";
  // 8 bits a pixel with a palette of the colours it uses: the 32-bit image it
  // replaced had no partly transparent pixels, so it looks the same.
  EXPECT_EQ(header.biBitCount, 8);
  EXPECT_GT(header.biClrUsed, 0u);
  EXPECT_LE(header.biClrUsed, 256u);
  EXPECT_EQ(icon.size(), sizeof header + header.biClrUsed * 4 + 32 * 32 + 32 * 4)
      << "header, palette, pixels, mask";
}

TEST_P(ShippedInstaller, VersionResourceNamesTheScheme) {
  auto versions = image_.Resources(16);  // RT_VERSION
  ASSERT_EQ(versions.size(), 1u);
  auto strings = VersionStrings(versions[0].second);
  std::wstring scheme = variant_->schemeWide;
  EXPECT_EQ(Narrow(strings[L"FileDescription"]), Narrow(scheme + L"-foobar2000配置安装程序"));
  EXPECT_TRUE(strings[L"FileDescription"] == scheme + L"-foobar2000配置安装程序");
  EXPECT_NE(strings[L"ProductName"].find(scheme), std::wstring::npos) << Narrow(strings[L"ProductName"]);
  std::wstring exeName;
  for (const char* p = variant_->folder; *p; ++p) exeName += static_cast<wchar_t>(*p);
  exeName += L"-installer.exe";
  EXPECT_EQ(Narrow(strings[L"OriginalFilename"]), Narrow(exeName));
}

TEST_P(ShippedInstaller, PayloadIsThePackedArchive) {
  std::string payload;
  ASSERT_TRUE(image_.Resource(10, {0, L"PAYLOAD"}, &payload));  // RT_RCDATA
  std::vector<uint8_t> archive = ReadWholeFileBytes(variant_->payloadPath);
  ASSERT_FALSE(archive.empty()) << variant_->payloadPath;
  ASSERT_EQ(payload.size(), archive.size());
  EXPECT_TRUE(memcmp(payload.data(), archive.data(), archive.size()) == 0);
}

// Every DLL is one of Windows itself, and texts reach Windows through the
// wide forms.
// A text function's two forms: the ANSI one (a capital A after a lower-case
// letter or digit: MessageBoxA, not GetProcessHeap) reads its texts in the
// system's code page, the wide one (MessageBoxW) in UTF-16. "" when the
// name is neither.
std::string TextFunctionBase(const std::string& f, char form) {
  size_t n = f.size();
  bool marked = n >= 2 && f[n - 1] == form &&
                (islower(static_cast<unsigned char>(f[n - 2])) || isdigit(static_cast<unsigned char>(f[n - 2])));
  return marked ? f.substr(0, n - 1) : std::string();
}

// The ANSI forms that stay, each because every text it is given is ASCII
// whatever the system: names of Windows' own DLLs, resources and security
// descriptors, number formatting, and the C runtime's start. Any other text
// function goes through its wide form, converted from code page 936, so that
// what it shows or names is the same on every Windows.
const char* const kAsciiAnsiForms[] = {
    "ConvertSidToStringSidA", "ConvertStringSecurityDescriptorToSecurityDescriptorA",
    "CryptAcquireContextA",   "EnumResourceNamesA", "FindResourceA", "GetStartupInfoA",
    "LoadLibraryA",           "wsprintfA"};

void ExpectOnlyWindowsDllsAndWideTextForms(const PeImage& image, bool anyAsciiForm) {
  auto dlls = image.Imports();
  ASSERT_FALSE(dlls.empty());
  for (const ImportedDll& dll : dlls) {
    bool system = false;
    for (const char* known : kSystemDlls) system = system || _stricmp(dll.name.c_str(), known) == 0;
    EXPECT_TRUE(system) << dll.name << " is not a DLL of Windows itself";
    if (_stricmp(dll.name.c_str(), "msvcrt.dll") == 0) continue;
    for (const std::string& f : dll.functions) {
      std::string base = TextFunctionBase(f, 'A');
      if (base.empty()) continue;
      // Never both forms of one function: the A one would read the same
      // bytes in another code page.
      for (const std::string& g : dll.functions) EXPECT_NE(g, base + "W") << dll.name << "!" << f;
      if (anyAsciiForm) continue;
      bool ascii = false;
      for (const char* allowed : kAsciiAnsiForms) ascii = ascii || f == allowed;
      EXPECT_TRUE(ascii) << dll.name << "!" << f << ": use the wide form with texts converted from code page 936";
    }
  }
}

TEST_P(ShippedInstaller, ImportsOnlyWindowsDllsAndWideTextForms) {
  ExpectOnlyWindowsDllsAndWideTextForms(image_, false);
  // What the user sees and every name of a file or folder.
  auto dlls = image_.Imports();
  for (const char* wide : {"MessageBoxW", "CreateWindowExW", "SetWindowTextW", "CreateFileW", "FindFirstFileW",
                           "GetTempPathW", "SHGetSpecialFolderPathW", "GetModuleFileNameW", "Process32FirstW"}) {
    bool imported = false;
    for (const ImportedDll& dll : dlls)
      for (const std::string& f : dll.functions) imported = imported || f == wide;
    EXPECT_TRUE(imported) << wide;
  }
}

// Functions that read the bytes of a text in the system's ANSI code page:
// its lead bytes, letter cases and order. Where that code page is not 936
// they take a character's second byte for a backslash, or a backslash for a
// character's second byte, and split, join or compare the program's names
// otherwise. Every walk over a name takes its characters from code page 936
// itself (StartsDoubleByte, host/text/text.h). A '*' stands for any run of
// letters.
const char* const kSystemCodePageReaders[][2] = {
    {"kernel32.dll", "IsDBCSLeadByte"}, {"kernel32.dll", "lstrcmpA"},
    {"kernel32.dll", "lstrcmpiA"},      {"kernel32.dll", "CompareStringA"},
    {"kernel32.dll", "LCMapStringA"},   {"kernel32.dll", "FoldStringA"},
    {"kernel32.dll", "GetStringTypeA"}, {"user32.dll", "CharNextA"},
    {"user32.dll", "CharPrevA"},        {"user32.dll", "CharUpper*A"},
    {"user32.dll", "CharLower*A"},      {"user32.dll", "IsChar*A"},
    {"shlwapi.dll", "Path*A"},          {"shlwapi.dll", "Str*A"},
    {"msvcrt.dll", "_mbs*"},            {"msvcrt.dll", "_mbc*"},
    {"msvcrt.dll", "_ismb*"},           {"msvcrt.dll", "_setmbcp"},
    {"msvcrt.dll", "mblen"},            {"msvcrt.dll", "mbtowc"},
    {"msvcrt.dll", "mbstowcs"},
};

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  size_t star = pattern.find('*');
  if (star == std::string::npos) return pattern == name;
  std::string head = pattern.substr(0, star), tail = pattern.substr(star + 1);
  return name.size() >= head.size() + tail.size() && name.compare(0, head.size(), head) == 0 &&
         name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

void ExpectNoSystemCodePageReaders(const PeImage& image) {
  auto dlls = image.Imports();
  ASSERT_FALSE(dlls.empty());
  for (const ImportedDll& dll : dlls) {
    for (const std::string& f : dll.functions) {
      for (const auto& reader : kSystemCodePageReaders) {
        EXPECT_FALSE(_stricmp(dll.name.c_str(), reader[0]) == 0 && MatchesPattern(reader[1], f))
            << dll.name << "!" << f << " reads bytes in the system's code page: walk them as code page 936";
      }
    }
  }
}

TEST_P(ShippedInstaller, ImportsNothingThatReadsTextInTheSystemCodePage) {
  ExpectNoSystemCodePageReaders(image_);
}

// Windows' known DLLs (the KnownDLLs list of Windows 7 and later): always
// loaded from the system folder, whatever lies beside the program. The
// installer is started from the download folder and may run elevated, and
// its imports are loaded before any of its code can narrow the DLL search.
const char* const kKnownDlls[] = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "gdi32.dll",  "gdiplus.dll",
    "imagehlp.dll", "imm32.dll",   "kernel32.dll", "msctf.dll",   "msvcrt.dll", "normaliz.dll",
    "nsi.dll",      "ole32.dll",   "oleaut32.dll", "psapi.dll",   "rpcrt4.dll", "sechost.dll",
    "setupapi.dll", "shcore.dll",  "shell32.dll",  "shlwapi.dll", "user32.dll", "wldap32.dll",
    "ws2_32.dll"};

TEST_P(ShippedInstaller, ImportsOnlyKnownDlls) {
  auto dlls = image_.Imports();
  ASSERT_FALSE(dlls.empty());
  for (const ImportedDll& dll : dlls) {
    bool known = false;
    for (const char* name : kKnownDlls) known = known || _stricmp(dll.name.c_str(), name) == 0;
    EXPECT_TRUE(known) << dll.name << " is not a known DLL: a file of that name beside the installer would be loaded";
  }
}

// scheme-maker.exe, both word sizes: a GUI program of Windows' own DLLs,
// never with both forms of a text function, without the C++ exception
// runtime, whose threads library imports GetTickCount64, which Windows XP
// lacks.
TEST(ShippedMaker, ImportsOnlyWindowsDllsAndNoTextFunctionInBothFormsAndNoThreadsLibrary) {
  for (const Build& build : kBuilds) {
    std::string path = std::string(build.is64 ? FB2K_DIST_DIR : FB2K_DIST32_DIR) + "\\scheme-maker.exe";
    SCOPED_TRACE(path);
    PeImage image;
    ASSERT_TRUE(image.Load(path));
    EXPECT_EQ(image.machine, build.machine);
    EXPECT_EQ(image.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // Its paths and names go through the wide forms; resource names and
    // Windows' own error messages stay with the ANSI ones.
    ExpectOnlyWindowsDllsAndWideTextForms(image, true);
    for (const ImportedDll& dll : image.Imports()) {
      for (const std::string& f : dll.functions) EXPECT_NE(f, "GetTickCount64") << dll.name;
    }
  }
}

// The maker reads the scheme folder's names, and checks them against code
// page 936, whatever the system's code page.
TEST(ShippedMaker, ImportsNothingThatReadsTextInTheSystemCodePage) {
  for (const Build& build : kBuilds) {
    std::string path = std::string(build.is64 ? FB2K_DIST_DIR : FB2K_DIST32_DIR) + "\\scheme-maker.exe";
    SCOPED_TRACE(path);
    PeImage image;
    ASSERT_TRUE(image.Load(path));
    ExpectNoSystemCodePageReaders(image);
  }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(kTestVariants[info.param.variant].folder) + (kBuilds[info.param.build].is64 ? "_x64" : "_x86");
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (size_t v = 0; v < std::size(kTestVariants); ++v)
    for (size_t b = 0; b < std::size(kBuilds); ++b) cases.push_back({v, b});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Installers, ShippedInstaller, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
