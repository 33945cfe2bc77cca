// The progress event of ExtractZip: raised after each entry and once at the
// end, only while the component's window exists; false asks to stop.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/zip/zip_component.h"
#include "support/files.h"
#include "support/scratch.h"
#include "zip_fixture.h"

namespace {

struct Recorder {
  std::vector<int32_t> percents;
  size_t stopAt = SIZE_MAX;  // answer false to this event (0-based)
  size_t closeAt = SIZE_MAX;  // destroy the window at this event
  HWND window = nullptr;

  static bool Handle(void* context, int32_t percent) {
    auto* self = static_cast<Recorder*>(context);
    size_t event = self->percents.size();
    self->percents.push_back(percent);
    if (event == self->closeAt) DestroyWindow(self->window);
    return event != self->stopAt && event != self->closeAt;
  }
};

// A message-only parent: the component's window exists without a desktop.
struct Component {
  ZIP压缩 zip;
  Component() { zip.Create(HWND_MESSAGE, 352, 40, 26, 26); }
  ~Component() {
    if (IsWindow(zip.Window())) DestroyWindow(zip.Window());
  }
};

const std::vector<int32_t> k27Entries = {0,  3,  7,  11, 14, 18, 22, 25, 29, 33,
                                         37, 40, 44, 48, 51, 55, 59, 62, 66, 70,
                                         74, 77, 81, 85, 88, 92, 96, 100};

TEST(ExtractProgress, PercentOfEntriesHandledThenClosingHundred) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(ConfigurationEntries(26))));
  ASSERT_TRUE(MakeFile(scratch / "b.zip", BuildZip(ConfigurationEntries(49))));
  ASSERT_TRUE(MakeFile(scratch / "short.zip", "PK"));
  const struct {
    const char* what;
    std::string archive, dest;
    int32_t result;
    std::vector<int32_t> percents;
  } kCases[] = {
      {"27 entries", scratch / "a.zip", scratch / "a", 1, k27Entries},
      {"refused: no archive", "", scratch / "n", -1, {100}},
      {"failed before the count", scratch / "short.zip", scratch / "s", 0, {100}},
  };
  for (const auto& c : kCases) {
    Component component;
    Recorder recorder;
    component.zip.SetProgressHandler(Recorder::Handle, &recorder);
    EXPECT_EQ(c.result, component.zip.ExtractZip(c.archive.c_str(), c.dest.c_str())) << c.what;
    EXPECT_EQ(c.percents, recorder.percents) << c.what;
  }

  // 29 of 50 is 57, not 58: truncated after the division in double.
  Component component;
  Recorder recorder;
  component.zip.SetProgressHandler(Recorder::Handle, &recorder);
  ASSERT_EQ(1, component.zip.ExtractZip((scratch / "b.zip").c_str(), (scratch / "b").c_str()));
  ASSERT_EQ(51u, recorder.percents.size());
  EXPECT_EQ(57, recorder.percents[29]);
  EXPECT_EQ(98, recorder.percents[49]);
  EXPECT_EQ(100, recorder.percents[50]);
}

TEST(ExtractProgress, ClosingEventFollowsAFailureInTheWalk) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(ConfigurationEntries(3))));
  ASSERT_TRUE(EnsureFolder(scratch / "out\\configuration\\file1.cfg"));  // a folder in the way
  Component component;
  Recorder recorder;
  component.zip.SetProgressHandler(Recorder::Handle, &recorder);
  EXPECT_EQ(0, component.zip.ExtractZip((scratch / "a.zip").c_str(), (scratch / "out").c_str()));
  EXPECT_EQ((std::vector<int32_t>{0, 25, 100}), recorder.percents);
}

TEST(ExtractProgress, FalseStopsAfterTheCurrentEntryWithoutClosingEvent) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(ConfigurationEntries(26))));
  Component component;
  Recorder recorder;
  recorder.stopAt = 2;
  component.zip.SetProgressHandler(Recorder::Handle, &recorder);
  EXPECT_EQ(1, component.zip.ExtractZip((scratch / "a.zip").c_str(), (scratch / "out").c_str()));
  EXPECT_EQ((std::vector<int32_t>{0, 3, 7}), recorder.percents);
  EXPECT_EQ((std::vector<std::string>{"file0.cfg", "file1.cfg"}),
            ListFolder(scratch / "out\\configuration"));
}

TEST(ExtractProgress, NoEventsWithoutTheWindow) {
  ScratchFolder scratch;
  ASSERT_TRUE(MakeFile(scratch / "a.zip", BuildZip(ConfigurationEntries(4))));

  // The window goes during the first event: that false is no stop request,
  // and no later event is raised.
  Component closed;
  Recorder closing;
  closing.window = closed.zip.Window();
  closing.closeAt = 0;
  closed.zip.SetProgressHandler(Recorder::Handle, &closing);
  EXPECT_EQ(1, closed.zip.ExtractZip((scratch / "a.zip").c_str(), (scratch / "one").c_str()));
  EXPECT_EQ((std::vector<int32_t>{0}), closing.percents);
  EXPECT_EQ(4u, ListFolder(scratch / "one\\configuration").size());

  // A component whose window was never made.
  ZIP压缩 windowless;
  Recorder never;
  windowless.SetProgressHandler(Recorder::Handle, &never);
  EXPECT_EQ(1, windowless.ExtractZip((scratch / "a.zip").c_str(), (scratch / "two").c_str()));
  EXPECT_TRUE(never.percents.empty());
  EXPECT_EQ(4u, ListFolder(scratch / "two\\configuration").size());
}

}  // namespace
