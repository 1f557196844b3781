// An intrusive doubly linked list. The caller owns the nodes and the objects that hold them, and
// serialises access; nothing here allocates.
#pragma once

#include <cstdint>

using util_key_t = uint32_t;
using util_hash_t = uint32_t;
using util_count_t = uint32_t;

// The link that every container of this folder embeds in the caller's objects.
struct util_node {
  util_node* next = nullptr;  // Null at the tail.
  util_node* prev = nullptr;  // The head's is the tail.
  void* data = nullptr;       // The object that holds this node.
  util_key_t key = 0;         // The hash, while the node is in a hash table.
};

// The head node, or null when empty.
using util_list = util_node*;

// Negative, zero or positive as a < b, a = b or a > b.
using util_compare_func = int (*)(const void* a, const void* b);
// Zero when `object` is the one that `arg` describes.
using util_search_func = int (*)(const void* arg, const void* object);
using util_foreach_func = void (*)(void* object);
using util_foreach_arg_func = void (*)(void* arg, void* object);

inline void util_list_init(util_list& list) { list = nullptr; }
inline util_node* util_list_head(util_list list) { return list; }
inline util_node* util_list_tail(util_list list) { return list ? list->prev : nullptr; }
inline int util_list_empty(util_list list) { return list == nullptr; }

// `list` must be empty.
void util_list_insert_first(util_list& list, util_node& node);
void util_list_insert_tail_not_empty(util_node& head, util_node& node);
void util_list_insert_tail(util_list& list, util_node& node, void* data);

// Returns the node's data, and leaves the node's own fields as they were.
void* util_list_remove_existing(util_list& list, util_node& node);

// The first node that has this key and whose data `cmp` accepts, or null.
util_node* util_list_find(util_list list, util_key_t key, util_search_func cmp,
                          const void* cmp_arg);

// From head to tail. `func` may free the object it is given.
void util_list_foreach(util_list list, util_foreach_func func);
void util_list_foreach_arg(util_list list, util_foreach_arg_func func, void* arg);

// Appends the nodes of `second`, which must not be used as a list afterwards.
void util_list_concat(util_list& first, util_list second);

// A stable merge sort in constant extra memory.
void util_list_sort(util_list& list, util_compare_func cmp);
