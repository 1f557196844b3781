/*
 * Checks the prefix trie against a map from width and leading bits to data. Random insertions,
 * deletions and lookups go to both, and their answers must agree at each step; the printed form
 * then shows which nodes are left.
 */
#include "util/cheap_trie.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "support/bytes.h"

namespace {

std::string printed(const cheap_trie_t& trie) {
  testing::internal::CaptureStdout();
  cheap_trie_print(trie);
  return testing::internal::GetCapturedStdout();
}

// For 0x0a830000 and width 9 this gives {9, 0x15}. The key is widened to 64 bits because width 0
// shifts by 32, which is undefined for a 32 bit value.
std::pair<int, uint64_t> prefix_of(uint32_t key, int width) {
  return {width, uint64_t{key} >> (32 - width)};
}

TEST(CheapTrie, AgreesWithAMapOfPrefixes) {
  std::mt19937 random(1);
  const cheap_trie_ptr trie = cheap_trie_create(4);
  std::map<std::pair<int, uint64_t>, void*> model;
  std::vector<char> objects(50'000);
  const auto in_model = [&](uint32_t key, int width) {
    const auto found = model.find(prefix_of(key, width));
    return found == model.end() ? nullptr : found->second;
  };

  // The address of each char is a distinct value to store, so a stale entry cannot pass for a new
  // one.
  for (char& object : objects) {
    // Few distinct bits, so that prefixes collide and nest.
    const uint32_t key = random() & 0x81c18183;
    const int width = random() % 33;
    const bytes_t bytes = big_endian(key, 4);
    ASSERT_EQ(cheap_trie_find(*trie, bytes, width), in_model(key, width));
    if (random() % 3 == 0) {
      cheap_trie_insert(*trie, bytes, width, &object);
      model[prefix_of(key, width)] = &object;
    } else {
      ASSERT_EQ(cheap_trie_delete(*trie, bytes, width), in_model(key, width));
      model.erase(prefix_of(key, width));
    }

    void* longest = nullptr;
    // The longest match by brute force, from width 32 down to the empty prefix.
    for (int w = 32; w >= 0 && !longest; --w) longest = in_model(key, w);
    ASSERT_EQ(cheap_trie_get(*trie, bytes), longest);
  }

  for (const auto& [prefix, data] : model) {
    const auto [width, bits] = prefix;
    // The shift undoes prefix_of and puts the bits back at the top of the key.
    ASSERT_EQ(cheap_trie_delete(*trie, big_endian(bits << (32 - width), 4), width), data);
  }
  EXPECT_EQ(printed(*trie), "pref_num 0, branch_num 0\n") << "every node but the root is freed";
}

TEST(CheapTrie, PrintsLongestPrefixesFirstThenChildren) {
  const cheap_trie_ptr trie = cheap_trie_create(4);
  int data = 0;
  // The second 15 replaces the first, so the child for byte 10 counts 3 prefixes. Bits beyond the
  // width are cleared: 0x83 prints as 130 at 15 bits and as 128 at 9.
  for (const int width : {0, 8, 9, 15, 15}) cheap_trie_insert(*trie, hex("0a83"), width, &data);
  EXPECT_EQ(printed(*trie),
            "pref_num 1, branch_num 1\n/ 0\n-> 10\n"
            "pref_num 3, branch_num 0\n130 / 15\n128 / 9\n/ 8\n");
}

TEST(CheapTrieDeathTest, RefusesWidthsBeyondTheKey) {
  EXPECT_DEATH(cheap_trie_create(65), "key_width_bytes <= 64");
  const cheap_trie_ptr trie = cheap_trie_create(4);
  int data = 0;
  EXPECT_DEATH(cheap_trie_insert(*trie, hex("0a000000"), 33, &data), "width <= 8");
  // 17 bits need three bytes, and only two are given.
  EXPECT_DEATH(cheap_trie_insert(*trie, hex("0a00"), 17, &data), "prefix.size");
  EXPECT_DEATH(cheap_trie_get(*trie, hex("0a0000")), "key.size");
}

}  // namespace
