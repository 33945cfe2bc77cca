// The main window's layout at the display scales that Windows offers and at
// an odd DPI: at 96 DPI exactly the window's pixels, elsewhere every length
// times DPI/96, rounded to the nearest pixel.
#include <gtest/gtest.h>

#include "installer/window/window_layout.h"

namespace {

TEST(ScaleForDpi, RoundsToTheNearestPixelWithHalvesAwayFromZero) {
  struct Case {
    int pixels, dpi, expected;
  } cases[] = {
      {567, 96, 567}, {0, 144, 0},      {1, 144, 2},      // 1.5 rounds up
      {33, 144, 50},                                      // 49.5
      {421, 144, 632},                                    // 631.5
      {567, 120, 709},                                    // 708.75
      {421, 120, 526},                                    // 526.25
      {33, 120, 41},  {28, 192, 56},    {567, 131, 774},  // 773.72
      {421, 131, 574},                                    // 574.49
      {33, 72, 25},                                       // 24.75
      {-16, 144, -24},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleForDpi(c.pixels, c.dpi), c.expected) << c.pixels << " px at " << c.dpi << " DPI";
  }
}

TEST(LayoutForDpi, ScalesTheWindowEveryControlAndBothFonts) {
  struct Case {
    int dpi;
    int outerWidth, outerHeight;
    ControlBox description, install, cancel, archive;
    int descriptionFont, buttonFont;
  } cases[] = {
      {96, 567, 421, {16, 16, 536, 288}, {24, 312, 216, 72}, {312, 312, 216, 72}, {352, 40, 26, 26}, 28, 33},
      {120, 709, 526, {20, 20, 670, 360}, {30, 390, 270, 90}, {390, 390, 270, 90}, {440, 50, 33, 33}, 35, 41},
      {144, 851, 632, {24, 24, 804, 432}, {36, 468, 324, 108}, {468, 468, 324, 108}, {528, 60, 39, 39}, 42, 50},
      {192, 1134, 842, {32, 32, 1072, 576}, {48, 624, 432, 144}, {624, 624, 432, 144}, {704, 80, 52, 52}, 56, 66},
      {131, 774, 574, {22, 22, 731, 393}, {33, 426, 295, 98}, {426, 426, 295, 98}, {480, 55, 35, 35}, 38, 45},
  };
  auto text = [](const ControlBox& b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " DPI");
    WindowLayout layout = LayoutForDpi(c.dpi);
    EXPECT_EQ(layout.outerWidth, c.outerWidth);
    EXPECT_EQ(layout.outerHeight, c.outerHeight);
    EXPECT_EQ(text(layout.description), text(c.description));
    EXPECT_EQ(text(layout.install), text(c.install));
    EXPECT_EQ(text(layout.cancel), text(c.cancel));
    EXPECT_EQ(text(layout.archive), text(c.archive));
    EXPECT_EQ(layout.descriptionFontHeight, c.descriptionFont);
    EXPECT_EQ(layout.buttonFontHeight, c.buttonFont);
  }
}

}  // namespace
