// Mutated archives, from the shipped payloads and a fixture, each extracted
// into its own folder in one process: the result is 0 or 1, nothing is
// written outside the destination, and a 1 leaves every entry on disk whole
// and right. A hang or a crash ends the program.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/scratch.h"
#include "test_paths.h"
#include "zip_fixture.h"
#include "zip_mutations.h"

namespace {

TEST(ExtractZipRobustness, MutatedArchivesGiveZeroOrOneAndStayInside) {
  std::vector<std::string> bases = {MutationBaseFixture()};
  for (const TestVariant& variant : kTestVariants) {
    bases.push_back(ReadWholeFile(variant.payloadPath));
    ASSERT_FALSE(bases.back().empty()) << variant.payloadPath;
  }
  ScratchFolder scratch;
  const MutationCounts counts = RunMutations(bases, 2000, 0x5EED2024, scratch.Path());
  EXPECT_EQ(2000, counts.runs);
  EXPECT_EQ(0, counts.results[0]) << "-1 needs no archive or no destination";
  EXPECT_EQ(0, counts.otherResults) << counts.firstFault;
  EXPECT_EQ(0, counts.escapes) << counts.firstFault;
  EXPECT_EQ(0, counts.partial) << counts.firstFault;
  // The generator reaches both outcomes.
  EXPECT_GT(counts.results[1], 0);
  EXPECT_GT(counts.results[2], 0);
}

}  // namespace
