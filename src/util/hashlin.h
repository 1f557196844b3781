// An intrusive hash table that grows and shrinks by linear hashing, a few buckets at a time, so
// that no operation rehashes the whole table. Nodes of one hash keep their order of insertion.
//
// The caller owns the nodes and serialises changes; searches may run side by side.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "util/list.h"

using util_hashlin_node = util_node;

enum util_hashlin_state_t { UTIL_HASHLIN_STABLE, UTIL_HASHLIN_GROWING, UTIL_HASHLIN_SHRINKING };

struct util_hashlin {
  // Segment 0 holds the first 64 buckets, and segment s >= 6 the 2^s buckets from 2^s on: doubling
  // adds one segment, and no bucket ever moves.
  std::array<std::unique_ptr<util_list[]>, 32> bucket;
  util_count_t bucket_bit = 0;  // log2 of bucket_max
  util_count_t bucket_max = 0;
  util_count_t bucket_mask = 0;
  util_count_t low_max = 0;  // The smaller size of a resize; bucket_max when stable.
  util_count_t low_mask = 0;
  util_count_t split = 0;  // The buckets below it share their nodes with the upper half.
  util_count_t count = 0;
  util_hashlin_state_t state = UTIL_HASHLIN_STABLE;
};

void util_hashlin_init(util_hashlin& table);
void util_hashlin_done(util_hashlin& table);

void util_hashlin_insert(util_hashlin& table, util_hashlin_node& node, void* data,
                         util_hash_t hash);

// Returns the node's data.
void* util_hashlin_remove_existing(util_hashlin& table, util_hashlin_node& node);

// Both give the data of the earliest inserted node that has this hash and that `cmp` accepts, or
// null.
void* util_hashlin_remove(util_hashlin& table, util_search_func cmp, const void* cmp_arg,
                          util_hash_t hash);
void* util_hashlin_search(const util_hashlin& table, util_search_func cmp, const void* cmp_arg,
                          util_hash_t hash);

// The first node of the chain that holds `hash`, among others.
util_hashlin_node* util_hashlin_bucket(const util_hashlin& table, util_hash_t hash);

// `func` may free the object it is given, but must not insert or remove.
void util_hashlin_foreach(const util_hashlin& table, util_foreach_func func);
void util_hashlin_foreach_arg(const util_hashlin& table, util_foreach_arg_func func, void* arg);

size_t util_hashlin_memory_usage(const util_hashlin& table);
