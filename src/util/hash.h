// The hashes that callers of the two hash tables use.
#pragma once

#include <cstdint>

#include "util/bytes.h"

// For integer keys. It is a permutation: different keys never share a hash.
uint32_t util_inthash_u32(uint32_t key);

// The little-endian variant of the lookup3 hash. Reads no byte beyond the key.
uint32_t hashlittle(bytes_view_t key, uint32_t initval);
