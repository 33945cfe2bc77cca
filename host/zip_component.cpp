#include "host/zip_component.h"

bool ZIP压缩::Create(HWND parent, int left, int top, int width, int height) {
  window_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, left, top,
                            width, height, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  return window_ != nullptr;
}

// Placeholder until the extraction lands: refuses like an empty destination.
int32_t ZIP压缩::ExtractZip(TextRef, TextRef) { return -1; }
