// An intrusive chained hash table whose number of buckets is fixed at creation. The caller owns
// the nodes and serialises all access.
#pragma once

#include <cstddef>
#include <vector>

#include "util/list.h"

using util_hashtable_node = util_node;

struct util_hashtable {
  std::vector<util_list> bucket;
  util_count_t bucket_max = 0;
  util_count_t bucket_mask = 0;
  util_count_t count = 0;
};

// The smallest power of two not below `value`; 0 for 0 and for values above 2^31.
uint32_t util_roundup_pow2_u32(uint32_t value);

// `bucket_max` is rounded up to a power of two, and to at least 16.
void util_hashtable_init(util_hashtable& table, util_count_t bucket_max);
void util_hashtable_done(util_hashtable& table);

// Forgets every node without touching it.
void util_hashtable_empty(util_hashtable& table);

void util_hashtable_insert(util_hashtable& table, util_hashtable_node& node, void* data,
                           util_hash_t hash);

// Returns the node's data.
void* util_hashtable_remove_existing(util_hashtable& table, util_hashtable_node& node);

// The data of the earliest inserted node that has this hash and that `cmp` accepts, or null.
void* util_hashtable_remove(util_hashtable& table, util_search_func cmp, const void* cmp_arg,
                            util_hash_t hash);

inline util_count_t util_hashtable_count(const util_hashtable& table) { return table.count; }

// `func` may free the object it is given.
void util_hashtable_foreach(const util_hashtable& table, util_foreach_func func);
void util_hashtable_foreach_arg(const util_hashtable& table, util_foreach_arg_func func, void* arg);

size_t util_hashtable_memory_usage(const util_hashtable& table);
