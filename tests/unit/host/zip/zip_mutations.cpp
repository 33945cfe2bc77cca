#include "zip_mutations.h"

#include <windows.h>

#include "host/zip/zip_component.h"
#include "host/zip/zip_verify.h"
#include "support/files.h"
#include "zip_fixture.h"

namespace {

uint64_t Next(uint64_t& state) {  // xorshift64*
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 2685821657736338717ULL;
}

uint32_t Below(uint64_t& state, uint32_t bound) {
  return bound ? static_cast<uint32_t>((Next(state) >> 33) % bound) : 0;
}

uint32_t Interesting(uint64_t& state, uint32_t current) {
  const uint32_t kValues[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
                              0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  switch (Below(state, 4)) {
    case 0: return kValues[Below(state, sizeof kValues / sizeof kValues[0])];
    case 1: return current + 1 + Below(state, 64);
    case 2: return current - 1 - Below(state, 64);
    default: return static_cast<uint32_t>(Next(state));
  }
}

void Edit16(std::string& zip, size_t at, uint64_t& state) {
  if (at + 2 <= zip.size()) Put16(zip, at, Interesting(state, Get16(zip, at)) & 0xFFFF);
}

void Edit32(std::string& zip, size_t at, uint64_t& state) {
  if (at + 4 <= zip.size()) Put32(zip, at, Interesting(state, Get32(zip, at)));
}

}  // namespace

std::string MutationBaseFixture() {
  std::vector<FixtureEntry> entries = ConfigurationEntries(4);
  entries.push_back(FolderEntry("configuration/sub/"));
  FixtureEntry stored;
  stored.name = "configuration/sub/stored.cfg";
  stored.data = "stored bytes, not compressed";
  stored.method = 0;
  stored.localExtra = std::string("UT\x0D\x00\x07", 5) + std::string("\x00\xF1\x53\x65", 4) +
                      std::string("\x00\xCA\x9A\x3B", 4) + std::string(4, '\0');
  entries.push_back(stored);
  FixtureEntry chinese;
  chinese.name = "configuration/foobar热键说明.txt";
  chinese.data = "热键说明 " + std::string(300, 'k');
  chinese.localExtra = std::string("up\x05\x00\x01", 5) + std::string("\x12\x34\x56\x78", 4);
  chinese.centralExtra = chinese.localExtra;
  entries.push_back(chinese);
  FixtureEntry empty;
  empty.name = "configuration/empty.cfg";
  entries.push_back(empty);
  return BuildZip(entries);
}

std::string MutateArchive(const std::string& base, uint64_t& state) {
  std::string zip = base;
  const ZipRecords records = FindRecords(base);
  size_t entries = records.central.size();
  size_t pick = Below(state, static_cast<uint32_t>(entries ? entries : 1));
  size_t local = entries ? records.local[pick] : 0;
  size_t central = entries ? records.central[pick] : 0;
  int edits = 1 + static_cast<int>(Below(state, 3));
  for (int i = 0; i < edits; ++i) {
    switch (Below(state, 10)) {
      case 0:  // bit flips
        for (uint32_t n = 1 + Below(state, 8); n > 0 && !zip.empty(); --n)
          zip[Below(state, static_cast<uint32_t>(zip.size()))] ^= static_cast<char>(1 << Below(state, 8));
        break;
      case 1:  // truncation
        zip.resize(Below(state, static_cast<uint32_t>(zip.size())));
        break;
      case 2:  // sizes, in one header or both
        if (Below(state, 2)) {
          uint32_t size = Interesting(state, Get32(zip, central + kCentralCompressed));
          for (size_t at : {local + kLocalCompressed, central + kCentralCompressed})
            if (at + 4 <= zip.size()) Put32(zip, at, size);
        } else {
          Edit32(zip, Below(state, 2) ? local + kLocalUncompressed : central + kCentralUncompressed,
                 state);
        }
        break;
      case 3:  // offsets and counts of the directory
        switch (Below(state, 4)) {
          case 0: Edit32(zip, central + kCentralLocalOffset, state); break;
          case 1: Edit32(zip, records.endRecord + kEndDirectoryOffset, state); break;
          case 2: Edit32(zip, records.endRecord + kEndDirectorySize, state); break;
          default: Edit16(zip, records.endRecord + kEndEntries, state); break;
        }
        break;
      case 4:  // name lengths
        Edit16(zip, Below(state, 2) ? local + kLocalNameLength : central + kCentralNameLength,
               state);
        break;
      case 5:  // extra field lengths
        Edit16(zip, Below(state, 2) ? local + kLocalExtraLength : central + kCentralExtraLength,
               state);
        break;
      case 6: {  // extra field contents: a "UT" block over the name and what follows
        size_t at = local + kLocalHeaderSize + Below(state, 16);
        std::string block("UT", 2);
        block += static_cast<char>(Below(state, 20));
        block += '\0';
        block += static_cast<char>(Below(state, 256));
        for (size_t k = 0; k < block.size() && at + k < zip.size(); ++k) zip[at + k] = block[k];
        if (local + kLocalExtraLength + 2 <= zip.size())
          Put16(zip, local + kLocalExtraLength, Get16(zip, local + kLocalExtraLength) + 5);
        break;
      }
      case 7: {  // name bytes that could lead out of the destination
        const char kBytes[] = {'.', '/', '\\', ':', '.', '.', '\0', '\x81'};
        uint32_t length = central + kCentralNameLength + 2 <= zip.size()
                              ? Get16(zip, central + kCentralNameLength)
                              : 0;
        for (uint32_t n = 1 + Below(state, 4); n > 0 && length; --n) {
          uint32_t offset = Below(state, length);
          char byte = kBytes[Below(state, sizeof kBytes)];
          for (size_t at : {central + 46 + offset, local + kLocalHeaderSize + offset})
            if (at < zip.size()) zip[at] = byte;
        }
        break;
      }
      case 8:  // method and flags
        if (Below(state, 2)) {
          uint32_t method = Below(state, 2) ? 12 : Below(state, 16);
          for (size_t at : {local + kLocalMethod, central + kCentralMethod})
            if (at + 2 <= zip.size()) Put16(zip, at, method);
        } else {
          Edit16(zip, Below(state, 2) ? local + 6 : central + 8, state);
        }
        break;
      default:  // external attributes and times
        Edit32(zip, Below(state, 2) ? central + kCentralExternal : central + kCentralDosTime,
               state);
        break;
    }
  }
  return zip;
}

MutationCounts RunMutations(const std::vector<std::string>& bases, int count, uint64_t seed,
                            const std::string& root) {
  MutationCounts counts;
  uint64_t state = seed ? seed : 1;
  const std::string archive = root + "\\archive.zip";
  const std::string box = root + "\\box";
  const std::vector<std::string> rootNames = {"archive.zip", "box"};
  const std::vector<std::string> boxNames = {"dest"};
  for (int i = 0; i < count; ++i) {
    const std::string zip = MutateArchive(bases[i % bases.size()], state);
    MakeFile(archive, zip);
    CreateDirectoryA(box.c_str(), nullptr);
    ZIP压缩 component;
    const std::string dest = box + "\\dest";
    int32_t result = component.ExtractZip(archive.c_str(), dest.c_str());
    ++counts.runs;
    if (result == 1 && !ExtractedFilesMatch(archive.c_str(), dest.c_str())) {
      ++counts.partial;
      if (counts.firstFault.empty()) {
        counts.firstFault = "mutation " + std::to_string(i) + " gave 1 without every entry whole";
        MakeFile(root + "\\..\\partial-" + std::to_string(i) + ".zip", zip);
      }
    }
    if (result >= -1 && result <= 1) {
      ++counts.results[result + 1];
    } else {
      ++counts.otherResults;
    }
    if (ListFolder(root) != rootNames || ListFolder(box) != boxNames) {
      ++counts.escapes;
      if (counts.firstFault.empty()) {
        counts.firstFault = "mutation " + std::to_string(i) + " wrote outside the destination";
        MakeFile(root + "\\..\\escaped-" + std::to_string(i) + ".zip", zip);
      }
      for (const std::string& name : ListFolder(root)) {
        if (name != "archive.zip") RemoveTree(root + "\\" + name);
      }
    }
    if (result != 0 && result != 1 && counts.firstFault.empty())
      counts.firstFault = "mutation " + std::to_string(i) + " gave " + std::to_string(result);
    RemoveTree(box);
  }
  DeleteFileA(archive.c_str());
  return counts;
}
