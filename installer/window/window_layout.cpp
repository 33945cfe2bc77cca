#include "installer/window/window_layout.h"

#include <windows.h>

namespace {

ControlBox ScaleBox(const ControlBox& box, int dpi) {
  return {ScaleForDpi(box.left, dpi), ScaleForDpi(box.top, dpi), ScaleForDpi(box.width, dpi),
          ScaleForDpi(box.height, dpi)};
}

}  // namespace

int ScaleForDpi(int pixels, int dpi) { return MulDiv(pixels, dpi, kLayoutDpi); }

WindowLayout LayoutForDpi(int dpi) {
  static const WindowLayout kAt96 = {
      567, 421, {16, 16, 536, 288}, {24, 312, 216, 72}, {312, 312, 216, 72}, {352, 40, 26, 26},
      28,  33,
  };
  WindowLayout layout;
  layout.outerWidth = ScaleForDpi(kAt96.outerWidth, dpi);
  layout.outerHeight = ScaleForDpi(kAt96.outerHeight, dpi);
  layout.description = ScaleBox(kAt96.description, dpi);
  layout.install = ScaleBox(kAt96.install, dpi);
  layout.cancel = ScaleBox(kAt96.cancel, dpi);
  layout.archive = ScaleBox(kAt96.archive, dpi);
  layout.descriptionFontHeight = ScaleForDpi(kAt96.descriptionFontHeight, dpi);
  layout.buttonFontHeight = ScaleForDpi(kAt96.buttonFontHeight, dpi);
  return layout;
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  if (!screen) return kLayoutDpi;
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kLayoutDpi;
}
