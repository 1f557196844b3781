/*
 * Two hashes: a mixer for one 32-bit integer, and a byte-string hash that folds blocks of 12 bytes
 * into three words. Each block but the last is followed by mix, the last by finish.
 */
#include "util/hash.h"

#include <array>
#include <bit>

namespace {

constexpr size_t BLOCK_BYTES = 12;

using lookup3_state_t = std::array<uint32_t, 3>;

// Adds up to one block as three little-endian words; missing bytes count as zero.
void absorb(lookup3_state_t& state, bytes_view_t block) {
  for (size_t i = 0; i < block.size(); ++i) state[i / 4] += uint32_t{block[i]} << (i % 4 * 8);
}

void mix(lookup3_state_t& state) {
  const auto step = [](uint32_t& x, uint32_t y, uint32_t& z, int bits) {
    x = (x - z) ^ std::rotl(z, bits);
    z += y;
  };
  auto& [a, b, c] = state;
  step(a, b, c, 4);
  step(b, c, a, 6);
  step(c, a, b, 8);
  step(a, b, c, 16);
  step(b, c, a, 19);
  step(c, a, b, 4);
}

void finish(lookup3_state_t& state) {
  const auto step = [](uint32_t& x, uint32_t y, int bits) { x = (x ^ y) - std::rotl(y, bits); };
  auto& [a, b, c] = state;
  step(c, b, 14);
  step(a, c, 11);
  step(b, a, 25);
  step(c, b, 16);
  step(a, c, 4);
  step(b, a, 14);
  step(c, b, 24);
}

}  // namespace

// Every line can be undone modulo 2^32: the subtractions multiply by an odd number, such as 1 -
// 64, and the xor-shifts unwind bit by bit.
uint32_t util_inthash_u32(uint32_t key) {
  key -= key << 6;
  key ^= key >> 17;
  key -= key << 9;
  key ^= key << 4;
  key -= key << 3;
  key ^= key << 10;
  key ^= key >> 15;
  return key;
}

uint32_t hashlittle(bytes_view_t key, uint32_t initval) {
  lookup3_state_t state;
  state.fill(0xdeadbeef + static_cast<uint32_t>(key.size()) + initval);
  // Strictly greater, so that finish gets the last full block: 25 bytes take two rounds and leave
  // 1.
  for (; key.size() > BLOCK_BYTES; key = key.subspan(BLOCK_BYTES)) {
    absorb(state, key.first(BLOCK_BYTES));
    mix(state);
  }
  // An empty key returns the starting value unmixed.
  if (!key.empty()) {
    absorb(state, key);
    finish(state);
  }
  return state[2];
}
