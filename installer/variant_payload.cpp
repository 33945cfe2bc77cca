#include <windows.h>
#include <string.h>

#include "installer/variant.h"
#include "winutil/hex_digest.h"

namespace {

ByteView Resource(const char* name) {
  HRSRC found = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return ByteView(nullptr, 0);
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data ? ByteView(data, SizeofResource(nullptr, found)) : ByteView(nullptr, 0);
}

}  // namespace

ByteView VariantPayload() { return Resource("PAYLOAD"); }

bool VariantPayloadIsIntact() {
  ByteView expected = Resource("PAYLOAD_SHA256");
  ByteView payload = VariantPayload();
  uint8_t digest[kSha256Length];
  return expected.size == kSha256Length && payload.size > 0 && Sha256Digest(payload, digest) &&
         memcmp(digest, expected.data, kSha256Length) == 0;
}
