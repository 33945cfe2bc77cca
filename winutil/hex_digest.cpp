#include "winutil/hex_digest.h"

#include <windows.h>
#include <wincrypt.h>

namespace {

// Two digits per byte from the table "0123456789ABCDEF".
Text HexDigits(const uint8_t* digest, DWORD count) {
  Bytes digits = TextToBytes("0123456789ABCDEF");
  Bytes out = BlankBytes(static_cast<int>(2 * count));
  for (DWORD i = 0; i < count; ++i) {
    out.MutableData()[2 * i] = digits.Data()[ShiftRight(digest[i], 4)];
    out.MutableData()[2 * i + 1] = digits.Data()[BitAnd(digest[i], 15)];
  }
  return BytesToText(out);
}

}  // namespace

Text HashHex(ByteView data, int algorithmId, int hashLength) {
  // Without room for the digest CryptGetHashParam only reports its size.
  if (hashLength <= 0) return Text();
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, "", "", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
      !CryptAcquireContextA(&provider, "", "", PROV_RSA_FULL, 0)) {
    return Text();
  }
  HCRYPTHASH hash = 0;
  if (!CryptCreateHash(provider, static_cast<ALG_ID>(algorithmId), 0, 0, &hash)) {
    CryptReleaseContext(provider, 0);
    return Text();
  }
  Text hex;
  if (CryptHashData(hash, data.size ? data.data : nullptr, data.size, 0)) {
    Bytes digest = BlankBytes(hashLength);
    DWORD written = static_cast<DWORD>(hashLength);
    if (CryptGetHashParam(hash, HP_HASHVAL, digest.MutableData(), &written, 0) &&
        written <= static_cast<DWORD>(hashLength)) {
      hex = HexDigits(digest.Data(), written);
    }
  }
  CryptDestroyHash(hash);
  CryptReleaseContext(provider, 0);
  return hex;
}

Text Md5Hex(ByteView data, bool upperCase, bool middle16) {
  Text hex = HashHex(data, CALG_MD5, 16);
  if (!upperCase) hex = ToLowerText(hex);
  return middle16 ? MidText(hex, 9, 16) : hex;
}
