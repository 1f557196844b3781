/*
 * Files each node in a chain picked by the low bits of its hash. The number of buckets is a power
 * of two, so a mask can do the picking, and as nothing rehashes, chains lengthen as nodes are
 * added. A node stores its hash in key, from which its chain is found again on removal.
 */
#include "util/hashtable.h"

#include <algorithm>

#include "util/check.h"

namespace {

constexpr util_count_t MIN_BUCKETS = 16;

util_list& bucket_of(util_hashtable& table, util_hash_t hash) {
  return table.bucket[hash & table.bucket_mask];
}

}  // namespace

// Copies the highest set bit into all lower ones: 17 becomes 16, then 31, then 32. The decrement
// keeps 16 at 16, and makes 0 wrap round to 0.
uint32_t util_roundup_pow2_u32(uint32_t value) {
  --value;
  for (const int shift : {1, 2, 4, 8, 16}) value |= value >> shift;
  return value + 1;
}

void util_hashtable_init(util_hashtable& table, util_count_t bucket_max) {
  table.bucket_max = util_roundup_pow2_u32(std::max(bucket_max, MIN_BUCKETS));
  TSW_CHECK(table.bucket_max != 0);  // More than 2^31 buckets were asked for.
  table.bucket_mask = table.bucket_max - 1;
  // Also allocates the buckets, so bucket_max must be set by now.
  util_hashtable_empty(table);
}

void util_hashtable_done(util_hashtable& table) { table = util_hashtable(); }

void util_hashtable_empty(util_hashtable& table) {
  table.bucket.assign(table.bucket_max, nullptr);
  table.count = 0;
}

void util_hashtable_insert(util_hashtable& table, util_hashtable_node& node, void* data,
                           util_hash_t hash) {
  util_list_insert_tail(bucket_of(table, hash), node, data);
  node.key = hash;
  ++table.count;
}

// The node must be in this table with its key unchanged, or the wrong chain is searched and count
// goes wrong.
void* util_hashtable_remove_existing(util_hashtable& table, util_hashtable_node& node) {
  --table.count;
  return util_list_remove_existing(bucket_of(table, node.key), node);
}

void* util_hashtable_remove(util_hashtable& table, util_search_func cmp, const void* cmp_arg,
                            util_hash_t hash) {
  util_node* const node = util_list_find(bucket_of(table, hash), hash, cmp, cmp_arg);
  return node ? util_hashtable_remove_existing(table, *node) : nullptr;
}

void util_hashtable_foreach(const util_hashtable& table, util_foreach_func func) {
  for (const util_list chain : table.bucket) util_list_foreach(chain, func);
}

void util_hashtable_foreach_arg(const util_hashtable& table, util_foreach_arg_func func,
                                void* arg) {
  for (const util_list chain : table.bucket) util_list_foreach_arg(chain, func, arg);
}

size_t util_hashtable_memory_usage(const util_hashtable& table) {
  return table.bucket_max * sizeof(void*) + table.count * sizeof(util_hashtable_node);
}
