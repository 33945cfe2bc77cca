// zip_robustness <count> [seed]: extracts <count> mutated archives (of the
// shipped payloads and a fixture) and prints how many gave each result, how
// many wrote outside their destination, how many gave 1 without every entry
// on disk whole and right, and the time taken.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch.h"
#include "test_paths.h"
#include "zip_fixture.h"
#include "zip_mutations.h"

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 10000;
  uint64_t seed = argc > 2 ? strtoull(argv[2], nullptr, 0) : 0x5EED2024;
  std::vector<std::string> bases = {MutationBaseFixture()};
  for (const TestVariant& variant : kTestVariants) {
    std::string bytes = ReadWholeFile(variant.payloadPath);
    if (bytes.empty()) {
      fprintf(stderr, "missing payload %s\n", variant.payloadPath);
      return 2;
    }
    bases.push_back(bytes);
  }
  ScratchFolder scratch;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  MutationCounts counts = RunMutations(bases, count, seed, scratch.Path());
  QueryPerformanceCounter(&end);
  double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
  printf("archives: %d (seed 0x%llx, %zu bases)\n", counts.runs,
         static_cast<unsigned long long>(seed), bases.size());
  printf("result 1: %d\nresult 0: %d\nresult -1: %d\nother results: %d\n", counts.results[2],
         counts.results[1], counts.results[0], counts.otherResults);
  printf("written outside the destination: %d\n", counts.escapes);
  printf("result 1 without every entry whole and right: %d\n", counts.partial);
  if (!counts.firstFault.empty()) printf("first fault: %s\n", counts.firstFault.c_str());
  printf("time: %.1f s (%.2f ms per archive)\n", seconds, seconds * 1000 / counts.runs);
  bool sound = counts.otherResults == 0 && counts.escapes == 0 && counts.partial == 0 &&
               counts.results[0] == 0;
  return sound ? 0 : 1;
}
