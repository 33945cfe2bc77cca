// Places and sizes of the main window and its controls at a display's DPI.
// They are drawn up in pixels at 96 DPI and grow with the DPI, rounded, so
// that the window looks the same at any display scale.
#pragma once

struct ControlBox {
  int left, top, width, height;  // client coordinates of the parent
};

struct WindowLayout {
  int outerWidth, outerHeight;  // frame and caption bar included
  ControlBox description, install, cancel, archive;
  int descriptionFontHeight, buttonFontHeight;  // character heights (-lfHeight)
};

constexpr int kLayoutDpi = 96;

// pixels * dpi / 96, rounded to the nearest (halves away from zero, as MulDiv).
int ScaleForDpi(int pixels, int dpi);
WindowLayout LayoutForDpi(int dpi);
// The screen's DPI as GDI reports it (LOGPIXELSY), 96 when none can be read.
int ScreenDpi();
