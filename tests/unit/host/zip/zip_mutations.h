// Mutated archives for the robustness runs: a fixed-seed generator of bit
// flips, truncations and edited sizes, offsets, name lengths, names and extra
// fields, each archive extracted into a folder of its own.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

// A fixture with what the payloads lack: a deeper folder, stored and empty
// files, "UT" blocks, a Unicode-path block and a code page 936 name.
std::string MutationBaseFixture();

std::string MutateArchive(const std::string& base, uint64_t& state);

struct MutationCounts {
  int runs = 0;
  int results[3] = {0, 0, 0};  // -1, 0, 1
  int otherResults = 0;        // anything else: a fault
  int escapes = 0;             // something written outside the destination
  int partial = 0;             // 1, yet not every entry is on disk whole and right
  std::string firstFault;      // what the first fault was
};

// Extracts `count` mutations of the bases, in turn, under `root` (a folder
// that exists and is empty), checking after each that nothing but the
// destination was written and, after a 1, that every entry of the archive
// is there with its recorded size and CRC-32 (ExtractedFilesMatch); each
// destination is removed again.
MutationCounts RunMutations(const std::vector<std::string>& bases, int count, uint64_t seed,
                            const std::string& root);
