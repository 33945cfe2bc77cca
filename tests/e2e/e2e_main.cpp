// The end-to-end driver: fb2k_e2e [--target=x86_64|i686|wow64] [gtest flags].
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "e2e_support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string target = "x86_64";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--target=", 9) == 0) {
      target = argv[i] + 9;
    } else {
      std::fprintf(stderr, "fb2k_e2e: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (int code = e2e::SelectTarget(target)) return code;
  const e2e::Paths& paths = e2e::GetPaths();
  std::printf("e2e target %s: %s/*-installer.exe, helpers from %s, under %s\n", target.c_str(),
              paths.dist.c_str(), paths.helpers.c_str(), paths.loader.c_str());
  return RUN_ALL_TESTS();
}
