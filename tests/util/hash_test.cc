/*
 * Checks the hash functions against fixed values, and the growing and the fixed table against a
 * multimap. Both tables link nodes that live inside the caller's items, so the model owns the
 * items and keeps them in place while the tables point to them. Each random step changes table and
 * model alike and compares the item returned, which also proves the order among equal keys.
 * Further tests pin down when the buckets are resized and that the full hash is compared.
 */
#include "util/hash.h"

#include <gmock/gmock.h>

#include <deque>
#include <map>
#include <random>
#include <set>

#include "support/bytes.h"
#include "util/hashlin.h"
#include "util/hashtable.h"

namespace {

TEST(Hash, GivesThePublishedValues) {
  const bytes_t key = text_bytes("Four score and seven years ago");
  EXPECT_EQ(hashlittle({}, 0), 0xdeadbeef);
  EXPECT_EQ(hashlittle({}, 0xdeadbeef), 0xbd5b7dde);
  EXPECT_EQ(hashlittle(key, 0), 0x17770551u);
  EXPECT_EQ(hashlittle(key, 1), 0xcd628161);

  EXPECT_EQ(util_inthash_u32(0), 0u);
  EXPECT_EQ(util_inthash_u32(1), 0xc2b73583);
  EXPECT_EQ(util_inthash_u32(2), 0xe90f1258);
  EXPECT_EQ(util_inthash_u32(5), 0x6e191df9u);
}

TEST(Hash, ReadsEveryByteOfTheKeyAndNoOther) {
  for (size_t size = 1; size <= 37; ++size) {
    // Four bytes follow the key. Changing a byte inside the view must change the hash, and
    // changing one of these must not, which a read past the end would break.
    const bytes_t padded(size + 4, 7);
    const uint32_t hash = hashlittle(bytes_view_t(padded).first(size), 0);
    for (size_t i = 0; i < padded.size(); ++i) {
      bytes_t changed = padded;
      ++changed[i];
      EXPECT_EQ(hashlittle(bytes_view_t(changed).first(size), 0) != hash, i < size) << size;
    }
  }
}

struct item_t {
  util_node node;
  uint32_t key = 0;
};

// Returns 0 for a match, as memcmp does. The searched key comes first and the stored item second.
int compare_key(const void* key, const void* item) {
  return *static_cast<const uint32_t*>(key) != static_cast<const item_t*>(item)->key;
}

// Pairs of keys share a hash, so the comparison matters.
util_hash_t hash_of(uint32_t key) { return util_inthash_u32(key / 2); }

// A multiset, so that an item visited twice differs from one visited once.
void collect(void* set, void* item) { static_cast<std::multiset<void*>*>(set)->insert(item); }

// A multimap keeps equal keys in their order of insertion, as the tables must.
class model_t {
 public:
  // With 600 keys, more than 600 stored items are bound to include duplicates.
  uint32_t random_key() { return random_() % 600; }
  size_t size() const { return stored_.size(); }

  item_t& add() {
    // A deque does not move its elements when it grows at the end, so nodes and pointers stay
    // valid. Removed items stay here too; only stored_ forgets them.
    item_t& item = items_.emplace_back(item_t{{}, random_key()});
    stored_.emplace(item.key, &item);
    return item;
  }

  item_t* earliest(uint32_t key) const {
    // Of equal keys, lower_bound finds the one inserted first.
    return stored_.contains(key) ? stored_.lower_bound(key)->second : nullptr;
  }

  item_t* take_earliest(uint32_t key) {
    item_t* const item = earliest(key);
    if (item) stored_.erase(stored_.lower_bound(key));
    return item;
  }

  item_t& take_any() {
    // The model must not be empty, since the remainder by a size of 0 is undefined.
    return *stored_.extract(std::next(stored_.begin(), random_() % size())).mapped();
  }

  std::multiset<void*> contents() const {
    std::multiset<void*> all;
    for (const auto& entry : stored_) all.insert(entry.second);
    return all;
  }

 private:
  std::mt19937 random_{2};
  std::deque<item_t> items_;
  std::multimap<uint32_t, item_t*> stored_;
};

TEST(Hashlin, AgreesWithAMultimapThroughEveryKindOfResize) {
  util_hashlin table;
  util_hashlin_init(table);
  model_t model;
  bool reversed_a_growth = false;
  bool reversed_a_shrink = false;

  // 40 and 12 stop in the middle of a resize, so that the next target reverses it.
  for (const size_t target : {40, 0, 64, 12, 70, 1100, 200, 1200, 0}) {
    while (model.size() != target) {
      const util_hashlin_state_t before = table.state;
      const size_t size_before = model.size();
      const uint32_t key = model.random_key();
      if (model.size() < target) {
        item_t& item = model.add();
        util_hashlin_insert(table, item.node, &item, hash_of(item.key));
      } else if (key % 2 == 0) {
        item_t& item = model.take_any();
        ASSERT_EQ(util_hashlin_remove_existing(table, item.node), &item);
      } else {
        ASSERT_EQ(util_hashlin_remove(table, compare_key, &key, hash_of(key)),
                  model.take_earliest(key));
      }
      if (model.size() < size_before) {
        // A removal that ends the growing state can only have turned it back, since growth is
        // completed by insertions.
        reversed_a_growth |= before == UTIL_HASHLIN_GROWING && table.state != before;
      } else {
        reversed_a_shrink |= before == UTIL_HASHLIN_SHRINKING && table.state != before;
      }

      ASSERT_EQ(util_hashlin_search(table, compare_key, &key, hash_of(key)), model.earliest(key));
      std::multiset<void*> visited;
      util_hashlin_foreach_arg(table, collect, &visited);
      ASSERT_EQ(visited, model.contents());
    }
  }

  // Emptied again, the table is back at the 64 buckets it started with.
  EXPECT_EQ(table.bucket_max, 64u);
  EXPECT_TRUE(reversed_a_growth);
  EXPECT_TRUE(reversed_a_shrink);
  util_hashlin_done(table);
}

TEST(Hashlin, ResizesAFewBucketsAtATime) {
  struct {
    util_count_t count;
    util_hashlin_state_t state;
    util_count_t bucket_max, split;
  } const stations[] = {
      {32, UTIL_HASHLIN_STABLE, 64, 0},      {33, UTIL_HASHLIN_GROWING, 128, 2},
      {63, UTIL_HASHLIN_GROWING, 128, 62},   {64, UTIL_HASHLIN_STABLE, 128, 0},
      {16, UTIL_HASHLIN_STABLE, 128, 0},     {15, UTIL_HASHLIN_SHRINKING, 128, 56},
      {64, UTIL_HASHLIN_SHRINKING, 128, 56}, {65, UTIL_HASHLIN_STABLE, 128, 0},
      {9, UTIL_HASHLIN_SHRINKING, 128, 8},   {8, UTIL_HASHLIN_STABLE, 64, 0},
  };
  util_hashlin table;
  util_hashlin_init(table);
  std::vector<util_node> nodes(65);
  for (const auto& station : stations) {
    while (table.count < station.count) {
      // The count doubles as the index of the next free node, so nodes come and go like a stack.
      util_hashlin_insert(table, nodes[table.count], nullptr, util_inthash_u32(table.count));
    }
    while (table.count > station.count) util_hashlin_remove_existing(table, nodes[table.count - 1]);
    EXPECT_EQ(std::tie(table.state, table.bucket_max, table.split),
              std::tie(station.state, station.bucket_max, station.split))
        << "at " << station.count << " nodes";
  }
  EXPECT_EQ(util_hashlin_memory_usage(table), 64 * sizeof(void*) + 8 * sizeof(util_node));
}

TEST(Hashtable, AgreesWithAMultimap) {
  util_hashtable table;
  // 20 is rounded up to 32 buckets, which the memory check at the end relies on.
  util_hashtable_init(table, 20);
  model_t model;
  for (int step = 0; step < 3000; ++step) {
    const uint32_t key = model.random_key();
    // Two additions come before at most two removals in every four steps, so take_any never meets
    // an empty model.
    if (step % 4 < 2) {
      item_t& item = model.add();
      util_hashtable_insert(table, item.node, &item, hash_of(item.key));
    } else if (step % 4 == 2) {
      item_t& item = model.take_any();
      ASSERT_EQ(util_hashtable_remove_existing(table, item.node), &item);
    } else {
      ASSERT_EQ(util_hashtable_remove(table, compare_key, &key, hash_of(key)),
                model.take_earliest(key));
    }
    ASSERT_EQ(util_hashtable_count(table), model.size());
  }
  std::multiset<void*> visited;
  util_hashtable_foreach_arg(table, collect, &visited);
  EXPECT_EQ(visited, model.contents());

  // Only the nodes are taken out; the 32 buckets remain allocated.
  util_hashtable_empty(table);
  util_hashtable_foreach(table, [](void*) { ADD_FAILURE() << "a node is left"; });
  EXPECT_EQ(util_hashtable_memory_usage(table), 32 * sizeof(void*));
}

TEST(Hashtable, RoundsItsBucketsUp) {
  for (const auto& [asked, given] :
       {std::pair(0u, 16u), {1, 16}, {15, 16}, {16, 16}, {17, 32}, {100, 128}, {256, 256}}) {
    util_hashtable table;
    util_hashtable_init(table, asked);
    EXPECT_EQ(table.bucket_max, given) << asked;
  }
  for (const auto& [value, rounded] :
       {std::pair(0u, 0u), {1, 1}, {3, 4}, {1u << 31, 1u << 31}, {(1u << 31) + 1, 0}}) {
    EXPECT_EQ(util_roundup_pow2_u32(value), rounded) << value;
  }
}

int accept_any(const void*, const void*) { return 0; }

// With a comparison that accepts everything, only the full hash tells apart the nodes of a bucket.
TEST(HashTables, TellApartHashesThatShareABucket) {
  // The three hashes agree in their low 20 bits and differ only above them, so they fall into one
  // bucket in tables this small.
  constexpr util_hash_t LOW = 5, HIGH = LOW + (1u << 20), ABSENT = LOW + (1u << 21);
  item_t lin_items[2], fixed_items[2];
  util_hashlin lin;
  util_hashlin_init(lin);
  util_hashtable fixed;
  util_hashtable_init(fixed, 16);
  for (int i = 0; i < 2; ++i) {
    util_hashlin_insert(lin, lin_items[i].node, &lin_items[i], i == 0 ? LOW : HIGH);
    util_hashtable_insert(fixed, fixed_items[i].node, &fixed_items[i], i == 0 ? LOW : HIGH);
  }

  EXPECT_EQ(util_hashlin_search(lin, accept_any, nullptr, HIGH), &lin_items[1]);
  // The bucket holds two nodes and the comparison would accept either, so null proves that the
  // hash was compared first.
  EXPECT_EQ(util_hashlin_remove(lin, accept_any, nullptr, ABSENT), nullptr);
  EXPECT_EQ(util_hashlin_remove(lin, accept_any, nullptr, HIGH), &lin_items[1]);
  EXPECT_EQ(util_hashlin_search(lin, accept_any, nullptr, HIGH), nullptr);
  // The node with LOW is still there; removing its neighbour has not unlinked it.
  EXPECT_EQ(lin.count, 1u);

  EXPECT_EQ(util_hashtable_remove(fixed, accept_any, nullptr, ABSENT), nullptr);
  EXPECT_EQ(util_hashtable_remove(fixed, accept_any, nullptr, HIGH), &fixed_items[1]);
  EXPECT_EQ(util_hashtable_remove(fixed, accept_any, nullptr, HIGH), nullptr);
  EXPECT_EQ(util_hashtable_count(fixed), 1u);
  util_hashlin_done(lin);
}

}  // namespace
