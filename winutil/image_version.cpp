#include "winutil/image_version.h"

#include <windows.h>
#include <string.h>

#include "host/text/wide_text.h"

namespace {

// VS_VERSION_INFO: wLength, wValueLength, wType, then the key
// L"VS_VERSION_INFO" with its terminator, padded to 32 bits, then the value,
// a VS_FIXEDFILEINFO.
constexpr uint32_t kKeyOffset = 6;
constexpr wchar_t kKey[] = L"VS_VERSION_INFO";
constexpr uint32_t kValueOffset = 40;
constexpr uint32_t kFixedInfoSize = 52;  // sizeof(VS_FIXEDFILEINFO)
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the first version resource met, whatever its name (1 by
// convention); a string name lives only as long as the enumeration's call.
BOOL CALLBACK ReadFirstVersion(HMODULE image, LPCSTR type, LPSTR name, LONG_PTR result) {
  HRSRC found = FindResourceA(image, name, type);
  HGLOBAL loaded = found ? LoadResource(image, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  uint32_t versionMs = 0;
  if (data && ParseFileVersion(ByteView(data, SizeofResource(image, found)), &versionMs)) {
    *reinterpret_cast<int*>(result) = static_cast<int>(versionMs >> 16);
  }
  return FALSE;
}

}  // namespace

bool ParseFileVersion(ByteView block, uint32_t* versionMs) {
  if (!block.data || block.size < kValueOffset + kFixedInfoSize) return false;
  uint32_t length = ReadU16(block.data);
  uint32_t valueLength = ReadU16(block.data + 2);
  if (length < kValueOffset + kFixedInfoSize || length > block.size) return false;
  if (valueLength < kFixedInfoSize) return false;
  for (uint32_t i = 0; i < sizeof kKey / sizeof kKey[0]; ++i) {
    if (ReadU16(block.data + kKeyOffset + 2 * i) != static_cast<uint16_t>(kKey[i])) return false;
  }
  const uint8_t* fixed = block.data + kValueOffset;
  if (ReadU32(fixed) != kFixedInfoSignature) return false;
  *versionMs = ReadU32(fixed + 8);  // dwFileVersionMS, after signature and struct version
  return true;
}

int ExecutableMajorVersion(TextRef path) {
  if (!path.p || !*path.p) return 0;
  // As a data file the image is only mapped for its resources: its code is
  // not run, its imports are not loaded, and its bitness does not matter.
  HMODULE image = LoadLibraryExW(WideText(path).Ptr(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!image) return 0;
  int major = 0;
  EnumResourceNamesA(image, MAKEINTRESOURCEA(16), ReadFirstVersion,  // RT_VERSION
                     reinterpret_cast<LONG_PTR>(&major));
  FreeLibrary(image);
  return major;
}
