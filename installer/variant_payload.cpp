#include <windows.h>

#include "installer/variant.h"

ByteView VariantPayload() {
  HRSRC found = FindResourceA(nullptr, "PAYLOAD", MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return ByteView(nullptr, 0);
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data ? ByteView(data, SizeofResource(nullptr, found)) : ByteView(nullptr, 0);
}
