// The probe itself: it must tell the standard message-box icons apart, or the
// scenarios' icon checks would pass whatever icon a box shows.
#include <gtest/gtest.h>

#include "scenario.h"

namespace e2e {
namespace {

TEST(ProbeTest, NamesTheStandardIconOfEachBox) {
  struct Case {
    const char* flags;
    const char* icon;
  } cases[] = {
      {"0x00", "none"},    {"0x10", "error"},       {"0x20", "question"},
      {"0x30", "warning"}, {"0x40", "information"}, {"0x10040", "information"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    WineProcess box(GetPaths().helpers + "/probe.exe", {"box", c.flags});
    std::optional<Record> shown = WaitForMessageBox(StartTimeoutMs());
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->at("title"), "probe");
    EXPECT_EQ(shown->at("icon"), c.icon);
    PressOk(*shown);
    EXPECT_EQ(box.WaitExit(ExitTimeoutMs()), 0);
  }
}

}  // namespace
}  // namespace e2e
