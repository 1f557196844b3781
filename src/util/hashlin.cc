/*
 * Resizes by moving the nodes of one bucket at a time between a lower and an upper half. An
 * insertion or removal ends with a step that may start a resize, then moves the split point until
 * the ratio of buckets to nodes is back in bounds. Searches choose between two masks by that split
 * point, so they work in the middle of a resize. util_hashlin_init must come before any insertion
 * or search, as it allocates the first segment.
 */
#include "util/hashlin.h"

#include <bit>
#include <utility>

namespace {

constexpr util_count_t MIN_BUCKET_BIT = 6;
constexpr util_count_t MIN_BUCKETS = 1u << MIN_BUCKET_BIT;

// The table grows below the first number of buckets per node and shrinks above the second.
constexpr uint64_t GROW_RATIO = 2;
// The gap between the ratios stops a resize from being undone at once: 64 buckets grow at 33
// nodes, but 128 shrink only below 16.
constexpr uint64_t SHRINK_RATIO = 8;

// Position 100 has bit width 7, so it is entry 100 - 64 = 36 of segment 6.
util_list& bucket_at(const util_hashlin& table, util_count_t position) {
  if (position < MIN_BUCKETS) return table.bucket[0][position];
  return table.bucket[std::bit_width(position) - 1][position - std::bit_floor(position)];
}

// Growing from 64 to 128 buckets with split at 10, hash 69 has low bits 5, already split, and goes
// to bucket 69; hash 84 has low bits 20 and stays in bucket 20.
util_list& util_hashlin_bucket_ref(const util_hashlin& table, util_hash_t hash) {
  const util_count_t low = hash & table.low_mask;
  return bucket_at(table, low < table.split ? hash & table.bucket_mask : low);
}

util_count_t buckets_in_use(const util_hashlin& table) { return table.low_max + table.split; }

// Leaves low_max and low_mask alone: during a growth they must keep the old size.
void set_size(util_hashlin& table, util_count_t bucket_bit) {
  table.bucket_bit = bucket_bit;
  table.bucket_max = 1u << bucket_bit;
  table.bucket_mask = table.bucket_max - 1;
}

void make_stable(util_hashlin& table) {
  table.state = UTIL_HASHLIN_STABLE;
  table.low_max = table.bucket_max;
  table.low_mask = table.bucket_mask;
  table.split = 0;
}

// The hash bit worth low_max decides which half a node goes to. Nodes are taken from the head and
// added at the tail, so both chains keep their order.
void split_next_bucket(util_hashlin& table) {
  util_list& low = bucket_at(table, table.split);
  util_list& high = bucket_at(table, table.split + table.low_max);
  util_node* node = std::exchange(low, nullptr);
  util_list_init(high);
  while (node) {
    util_node* const next = node->next;
    util_list_insert_tail(node->key & table.low_max ? high : low, *node, node->data);
    node = next;
  }
  ++table.split;
}

// A shrink in progress is simply run backwards from where it stands.
void grow_step(util_hashlin& table) {
  if (table.count > table.bucket_max / GROW_RATIO) {
    if (table.state == UTIL_HASHLIN_STABLE) {
      // Left unfilled: a split writes each bucket before anything reads it.
      table.bucket[table.bucket_bit] = std::make_unique_for_overwrite<util_list[]>(table.low_max);
      // Comes after the allocation, which uses the old bucket_bit as the number of the new
      // segment.
      set_size(table, table.bucket_bit + 1);
    }
    table.state = UTIL_HASHLIN_GROWING;
  }
  // The 33rd node in 64 buckets asks for 66, so this insertion splits two.
  while (table.state == UTIL_HASHLIN_GROWING && buckets_in_use(table) < GROW_RATIO * table.count) {
    split_next_bucket(table);
    if (table.split == table.low_max) make_stable(table);
  }
}

// Likewise a growth in progress.
void shrink_step(util_hashlin& table) {
  if (table.count < table.bucket_max / SHRINK_RATIO && table.bucket_bit > MIN_BUCKET_BIT) {
    if (table.state == UTIL_HASHLIN_STABLE) {
      // Starts as a growth with every bucket split, so that no hash changes its bucket yet.
      table.low_max = table.bucket_max / 2;
      table.low_mask = table.bucket_mask / 2;
      table.split = table.low_max;
    }
    table.state = UTIL_HASHLIN_SHRINKING;
  }
  while (table.state == UTIL_HASHLIN_SHRINKING &&
         buckets_in_use(table) > SHRINK_RATIO * table.count) {
    // Lowered first, so that split names the pair to merge. The upper bucket is not read again
    // until a growth resets it.
    --table.split;
    util_list_concat(bucket_at(table, table.split), bucket_at(table, table.split + table.low_max));
    if (table.split == 0) {
      // Lowers bucket_bit first, which then names the upper half's segment, empty by now.
      set_size(table, table.bucket_bit - 1);
      table.bucket[table.bucket_bit].reset();
      make_stable(table);
    }
  }
}

}  // namespace

void util_hashlin_init(util_hashlin& table) {
  table.bucket[0] = std::make_unique<util_list[]>(MIN_BUCKETS);
  table.count = 0;
  set_size(table, MIN_BUCKET_BIT);
  make_stable(table);
}

void util_hashlin_done(util_hashlin& table) { table = util_hashlin(); }

void util_hashlin_insert(util_hashlin& table, util_hashlin_node& node, void* data,
                         util_hash_t hash) {
  util_list_insert_tail(util_hashlin_bucket_ref(table, hash), node, data);
  // Must be set before grow_step, which may split this very chain by its keys.
  node.key = hash;
  ++table.count;
  grow_step(table);
}

void* util_hashlin_remove_existing(util_hashlin& table, util_hashlin_node& node) {
  util_list_remove_existing(util_hashlin_bucket_ref(table, node.key), node);
  --table.count;
  shrink_step(table);
  return node.data;
}

void* util_hashlin_remove(util_hashlin& table, util_search_func cmp, const void* cmp_arg,
                          util_hash_t hash) {
  util_node* const node = util_list_find(util_hashlin_bucket(table, hash), hash, cmp, cmp_arg);
  return node ? util_hashlin_remove_existing(table, *node) : nullptr;
}

void* util_hashlin_search(const util_hashlin& table, util_search_func cmp, const void* cmp_arg,
                          util_hash_t hash) {
  util_node* const node = util_list_find(util_hashlin_bucket(table, hash), hash, cmp, cmp_arg);
  return node ? node->data : nullptr;
}

util_hashlin_node* util_hashlin_bucket(const util_hashlin& table, util_hash_t hash) {
  return util_hashlin_bucket_ref(table, hash);
}

void util_hashlin_foreach(const util_hashlin& table, util_foreach_func func) {
  // Stops at the buckets in use, since those beyond may hold no valid chain.
  for (util_count_t i = 0; i < buckets_in_use(table); ++i) {
    util_list_foreach(bucket_at(table, i), func);
  }
}

void util_hashlin_foreach_arg(const util_hashlin& table, util_foreach_arg_func func, void* arg) {
  for (util_count_t i = 0; i < buckets_in_use(table); ++i) {
    util_list_foreach_arg(bucket_at(table, i), func, arg);
  }
}

size_t util_hashlin_memory_usage(const util_hashlin& table) {
  return table.bucket_max * sizeof(void*) + table.count * sizeof(util_hashlin_node);
}
