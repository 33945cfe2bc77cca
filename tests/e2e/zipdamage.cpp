// zipdamage IN OUT NAME [MODE]: copies a ZIP archive and spoils the entry
// NAME in one way, to build installers whose payload must not install:
//   data     its first data bytes become 0xFF, which no deflate stream starts
//            with (the default; the extraction fails on it)
//   flip     one byte in the middle of its data is inverted (stored data
//            comes out wrong, with every header intact)
//   crc      the CRC-32 in its local header and its central record, both
//   local    the CRC-32 in its local header only: the header differs from
//            the central record
//   central  the signature of its central record
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Zip = std::vector<unsigned char>;

uint32_t Read32(const Zip& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Read16(const Zip& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Offset of the entry's local header, or npos.
size_t FindLocalHeader(const Zip& zip, const std::string& wanted) {
  for (size_t at = 0; at + 30 <= zip.size() && Read32(zip, at) == 0x04034b50;) {
    uint32_t compressed = Read32(zip, at + 18);
    uint16_t nameLength = Read16(zip, at + 26), extraLength = Read16(zip, at + 28);
    if (std::string(zip.begin() + at + 30, zip.begin() + at + 30 + nameLength) == wanted) {
      return at;
    }
    at += 30 + nameLength + extraLength + compressed;
  }
  return std::string::npos;
}

// Offset of the entry's central record, or npos.
size_t FindCentralRecord(const Zip& zip, const std::string& wanted) {
  size_t end = zip.size() - 22;
  while (end > 0 && Read32(zip, end) != 0x06054b50) --end;
  for (size_t at = Read32(zip, end + 16); at + 46 <= zip.size() && Read32(zip, at) == 0x02014b50;) {
    uint16_t nameLength = Read16(zip, at + 28), extra = Read16(zip, at + 30),
             comment = Read16(zip, at + 32);
    if (std::string(zip.begin() + at + 46, zip.begin() + at + 46 + nameLength) == wanted) {
      return at;
    }
    at += 46 + nameLength + extra + comment;
  }
  return std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: zipdamage IN OUT NAME [data|flip|crc|local|central]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  Zip zip((std::istreambuf_iterator<char>(in)), {});
  const std::string wanted = argv[3];
  const std::string mode = argc == 5 ? argv[4] : "data";
  size_t local = FindLocalHeader(zip, wanted);
  size_t central = FindCentralRecord(zip, wanted);
  if (local == std::string::npos || central == std::string::npos) {
    fprintf(stderr, "zipdamage: no entry %s in %s\n", argv[3], argv[1]);
    return 1;
  }
  uint32_t compressed = Read32(zip, local + 18);
  size_t data = local + 30 + Read16(zip, local + 26) + Read16(zip, local + 28);
  if (mode == "data") {
    for (size_t i = 0; i < compressed && i < 8; ++i) zip[data + i] = 0xFF;
  } else if (mode == "flip" && compressed > 0) {
    zip[data + compressed / 2] ^= 0xFF;
  } else if (mode == "crc") {
    zip[local + 14] ^= 1;
    zip[central + 16] ^= 1;
  } else if (mode == "local") {
    zip[local + 14] ^= 1;
  } else if (mode == "central") {
    zip[central] = 'X';
  } else {
    fprintf(stderr, "zipdamage: cannot apply %s to %s\n", mode.c_str(), argv[3]);
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  return out ? 0 : 1;
}
