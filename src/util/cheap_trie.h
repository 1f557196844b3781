// A 256-ary trie from bit prefixes of fixed-width keys to data pointers, for longest-prefix match.
// A lookup visits one node per key byte, compares no keys and allocates nothing.
//
// The caller owns the data and serialises changes; lookups may run side by side.
#pragma once

#include "util/bytes.h"
#include "util/owned.h"

struct cheap_trie_t;

void cheap_trie_destroy(cheap_trie_t* trie);
using cheap_trie_ptr = owned<cheap_trie_t, cheap_trie_destroy>;

cheap_trie_ptr cheap_trie_create(int key_width_bytes);

// A prefix is the first `width` bits of `prefix`, at most as many as a key has; the bits after them
// do not matter.

// Replaces whatever the prefix held. `data` must not be null.
void cheap_trie_insert(cheap_trie_t& trie, bytes_view_t prefix, int width, void* data);

// The data of exactly this prefix, or null.
void* cheap_trie_find(const cheap_trie_t& trie, bytes_view_t prefix, int width);

// Returns what the prefix held, or null.
void* cheap_trie_delete(cheap_trie_t& trie, bytes_view_t prefix, int width);

// The data of the longest stored prefix of `key`, which holds at least a key's width of bytes; null
// when there is none.
void* cheap_trie_get(const cheap_trie_t& trie, bytes_view_t key);

// Writes the structure to standard output.
void cheap_trie_print(const cheap_trie_t& trie);
