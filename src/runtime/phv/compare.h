// Comparisons of stored values, for parser selects and checksums. Each gives 1 for a match.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/phv/packing.h"

inline int switch_fast(uint32_t key, uint32_t value) { return key == value; }

inline int switch_masked_fast(uint32_t key, uint32_t value, uint32_t mask) {
  return (mask & (key ^ value)) == 0;
}

inline int switch_memcmp(const uint8_t* key, const uint8_t* value, int len) {
  return std::memcmp(key, value, len) == 0;
}

inline int switch_masked_memcmp(const uint8_t* key, const uint8_t* value, const uint8_t* mask,
                                int len) {
  for (int i = 0; i < len; ++i) {
    if (!switch_masked_fast(key[i], value[i], mask[i])) return 0;
  }
  return 1;
}

// `mask` may be null.
inline int cmp_values(const uint8_t* value1, const uint8_t* value2, int len, const uint8_t* mask) {
  if (len == PHV_WORD_SIZE) {
    return mask ? switch_masked_fast(load_word(value1), load_word(value2), load_word(mask))
                : switch_fast(load_word(value1), load_word(value2));
  }
  return mask ? switch_masked_memcmp(value1, value2, mask, len)
              : switch_memcmp(value1, value2, len);
}
