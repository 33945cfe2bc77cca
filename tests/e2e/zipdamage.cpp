// zipdamage IN OUT NAME: copies a ZIP archive and spoils the compressed data
// of the entry NAME (its first bytes become 0xFF, which no deflate stream
// starts with), leaving every header as it was. Used to build an installer
// whose payload cannot be extracted.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t Read32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Read16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: zipdamage IN OUT NAME\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> zip((std::istreambuf_iterator<char>(in)), {});
  const std::string wanted = argv[3];
  // Walk the local headers in order until the named entry.
  for (size_t at = 0; at + 30 <= zip.size() && Read32(zip, at) == 0x04034b50;) {
    uint32_t compressed = Read32(zip, at + 18);
    uint16_t nameLength = Read16(zip, at + 26), extraLength = Read16(zip, at + 28);
    std::string name(zip.begin() + at + 30, zip.begin() + at + 30 + nameLength);
    size_t data = at + 30 + nameLength + extraLength;
    if (name == wanted) {
      for (size_t i = 0; i < compressed && i < 8; ++i) zip[data + i] = 0xFF;
      std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
      return out ? 0 : 1;
    }
    at = data + compressed;
  }
  fprintf(stderr, "zipdamage: no entry %s in %s\n", argv[3], argv[1]);
  return 1;
}
