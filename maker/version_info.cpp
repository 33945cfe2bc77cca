#include "maker/version_info.h"

#include <stdint.h>

#include "packer/little_endian.h"

namespace {

constexpr uint16_t kBinary = 0;
constexpr uint16_t kText = 1;

using pack::Put16;
using pack::Put32;

void PutWide(std::string& out, const std::wstring& s) {
  for (wchar_t c : s) Put16(out, static_cast<uint16_t>(c));
  Put16(out, 0);
}

void Align(std::string& out) {
  while (out.size() % 4) out.push_back('\0');
}

// One node of the block: length, value length, type, key, the value, the
// children. Every part starts on a 32-bit boundary; the length counts the
// node up to the end of its last child, without the padding after it.
std::string Node(const std::wstring& key, uint16_t type, const std::string& value, uint16_t valueLength,
                 const std::string& children) {
  std::string node(6, '\0');
  PutWide(node, key);
  Align(node);
  node += value;
  if (!children.empty()) {
    Align(node);
    node += children;
  }
  node[0] = static_cast<char>(node.size() & 0xFF);
  node[1] = static_cast<char>(node.size() >> 8);
  node[2] = static_cast<char>(valueLength & 0xFF);
  node[3] = static_cast<char>(valueLength >> 8);
  node[4] = static_cast<char>(type);
  node[5] = 0;
  return node;
}

// Siblings follow one another on 32-bit boundaries.
void Append(std::string& siblings, const std::string& node) {
  Align(siblings);
  siblings += node;
}

std::string StringNode(const std::wstring& key, const std::wstring& value) {
  std::string bytes;
  PutWide(bytes, value);
  return Node(key, kText, bytes, static_cast<uint16_t>(value.size() + 1), std::string());
}

std::string FixedFileInfo() {
  std::string info;
  Put32(info, 0xFEEF04BD);  // signature
  Put32(info, 0x00010000);  // structure version 1.0
  Put32(info, 0x00010000);  // file version 1.0
  Put32(info, 0x00000000);  //   .0.0
  Put32(info, 0x00010000);  // product version 1.0
  Put32(info, 0x00000000);  //   .0.0
  Put32(info, 0x3F);        // flags mask
  Put32(info, 0);           // flags
  Put32(info, 0x00040004);  // VOS_NT_WINDOWS32
  Put32(info, 0x00000001);  // VFT_APP
  Put32(info, 0);           // subtype
  Put32(info, 0);           // date
  Put32(info, 0);
  return info;
}

}  // namespace

std::string InstallerVersionInfo(const std::wstring& schemeName, const std::wstring& exeName) {
  std::string strings;
  Append(strings, StringNode(L"FileDescription", schemeName + L"-foobar2000\u914D\u7F6E\u5B89\u88C5\u7A0B\u5E8F"));
  Append(strings, StringNode(L"ProductName", schemeName + L" foobar2000 hotkey scheme"));
  Append(strings, StringNode(L"FileVersion", L"1.0.0.0"));
  Append(strings, StringNode(L"ProductVersion", L"1.0.0.0"));
  Append(strings, StringNode(L"InternalName", exeName));
  Append(strings, StringNode(L"OriginalFilename", exeName));
  std::string table = Node(L"080404b0", kText, std::string(), 0, strings);
  std::string stringInfo = Node(L"StringFileInfo", kText, std::string(), 0, table);

  std::string translation;
  Put16(translation, 0x0804);  // Chinese (Simplified)
  Put16(translation, 1200);    // UTF-16
  std::string var = Node(L"Translation", kBinary, translation, 4, std::string());
  std::string varInfo = Node(L"VarFileInfo", kText, std::string(), 0, var);

  std::string children;
  Append(children, stringInfo);
  Append(children, varInfo);
  return Node(L"VS_VERSION_INFO", kBinary, FixedFileInfo(), 52, children);
}
