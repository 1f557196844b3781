#include "idl/cpp/fingerprints.h"

// The 128-bit FNV-1a hash.
fingerprint_t fingerprint_of_bytes(const std::string& bytes) {
  constexpr __uint128_t PRIME = __uint128_t{1} << 88 | 0x13b;
  __uint128_t hash = __uint128_t{0x6c62272e07bb0142} << 64 | 0x62b821756295c58d;
  for (const char byte : bytes) hash = (hash ^ static_cast<uint8_t>(byte)) * PRIME;

  fingerprint_t fingerprint;
  for (uint8_t& byte : fingerprint) {
    byte = static_cast<uint8_t>(hash >> 120);
    hash <<= 8;
  }
  return fingerprint;
}

std::string fingerprint_to_ascii(const fingerprint_t& fingerprint) {
  constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : fingerprint) text += {DIGITS[byte >> 4], DIGITS[byte & 0xf]};
  return text;
}
