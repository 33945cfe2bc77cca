// Digests of byte buffers, and random bytes, as hexadecimal text, by the
// CryptoAPI.
#pragma once
#include "host/text/text.h"

// The digest of data by the CryptoAPI hash algorithm algorithmId (a CALG_
// value) in upper-case hex, two digits per digest byte, high four bits
// first. hashLength bytes are reserved for the digest; the text has two
// digits per byte actually written. Empty when any step fails, for instance
// when hashLength is smaller than the algorithm's digest.
Text HashHex(ByteView data, int algorithmId, int hashLength);
// The MD5 digest of data: 32 lower-case hex digits, upper case on request;
// with middle16 only characters 9 to 24. Empty on failure.
Text Md5Hex(ByteView data, bool upperCase = false, bool middle16 = false);

constexpr int kSha256Length = 32;
// The SHA-256 digest of data into `digest`; false when the CryptoAPI cannot
// give it. The RSA/AES provider type has SHA-256 from Windows XP SP3 on.
bool Sha256Digest(ByteView data, uint8_t (&digest)[kSha256Length]);

// `digits` lower-case hex digits (an even number, at most 64) from the
// system's random source; empty when it cannot give any.
Text RandomHex(int digits);
