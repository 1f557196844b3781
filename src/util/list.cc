/*
 * Keeps a list in which the head's prev points to the tail and the tail's next is null, so
 * appending and joining need no walk. Sorting and joining work on chains, which are pairs of end
 * nodes, and util_list_set closes a chain into a list again by restoring those two end links. The
 * walk shared by the foreach functions and the sort tolerates a visitor that frees or relinks the
 * node it is given.
 */
#include "util/list.h"

#include <array>
#include <bit>

namespace {

// A run of linked nodes whose ends need not be terminated.
struct util_chain {
  util_node* head = nullptr;
  util_node* tail = nullptr;
};

void link(util_node* before, util_node* after) {
  before->next = after;
  after->prev = before;
}

util_chain util_chain_concat(util_chain first, util_chain second) {
  link(first.tail, second.head);
  return {first.head, second.tail};
}

// On a tie the node of `first` stays in front, which is what makes the sort stable.
util_chain util_chain_merge(util_chain first, util_chain second, util_compare_func cmp) {
  util_node* at = first.head;
  while (true) {
    if (cmp(at->data, second.head->data) <= 0) {
      if (at == first.tail) return util_chain_concat(first, second);
      at = at->next;
      continue;
    }
    // The next link is read before link() overwrites it. Merging 1 3 with 2 3 steps past 1, moves
    // 2 before the first 3, then finds a tie at the tail and appends the rest.
    util_node* const moved = second.head;
    second.head = moved->next;
    if (at == first.head) {
      first.head = moved;
    } else {
      link(at->prev, moved);
    }
    link(moved, at);
    if (moved == second.tail) return first;
  }
}

// Runs that do not overlap are joined without being walked.
util_chain util_chain_merge_degenerated(util_chain first, util_chain second,
                                        util_compare_func cmp) {
  if (cmp(first.tail->data, second.head->data) <= 0) return util_chain_concat(first, second);
  // Strictly less, because on a tie this shortcut would put later nodes in front of equal earlier
  // ones.
  if (cmp(second.tail->data, first.head->data) < 0) return util_chain_concat(second, first);
  return util_chain_merge(first, second, cmp);
}

void util_list_set(util_list& list, util_chain chain) {
  // The chain must hold a node; a single one becomes its own prev.
  chain.head->prev = chain.tail;
  chain.tail->next = nullptr;
  list = chain.head;
}

template <typename Visit>
void visit_nodes(util_list list, Visit visit) {
  while (list) {
    util_node* const node = list;
    list = node->next;
    visit(node);
  }
}

}  // namespace

void util_list_insert_first(util_list& list, util_node& node) {
  util_list_set(list, {&node, &node});
}

void util_list_insert_tail_not_empty(util_node& head, util_node& node) {
  // The old tail must be linked before head.prev is overwritten. In a list of one, it is the head
  // itself.
  link(head.prev, &node);
  head.prev = &node;
  node.next = nullptr;
}

void util_list_insert_tail(util_list& list, util_node& node, void* data) {
  if (list) {
    util_list_insert_tail_not_empty(*list, node);
  } else {
    util_list_insert_first(list, node);
  }
  node.data = data;
}

// The node must be in this list. Removing the tail stores the new tail in the head's prev;
// removing the sole node leaves the list null.
void* util_list_remove_existing(util_list& list, util_node& node) {
  (node.next ? node.next : list)->prev = node.prev;
  (&node == list ? list : node.prev->next) = node.next;
  return node.data;
}

util_node* util_list_find(util_list list, util_key_t key, util_search_func cmp,
                          const void* cmp_arg) {
  for (util_node* node = list; node; node = node->next) {
    if (node->key == key && cmp(cmp_arg, node->data) == 0) return node;
  }
  return nullptr;
}

void util_list_foreach(util_list list, util_foreach_func func) {
  visit_nodes(list, [&](util_node* node) { func(node->data); });
}

void util_list_foreach_arg(util_list list, util_foreach_arg_func func, void* arg) {
  visit_nodes(list, [&](util_node* node) { func(arg, node->data); });
}

void util_list_concat(util_list& first, util_list second) {
  if (!second) return;
  if (!first) {
    first = second;
    return;
  }
  util_list_set(first, util_chain_concat({first, first->prev}, {second, second->prev}));
}

void util_list_sort(util_list& list, util_compare_func cmp) {
  if (!list) return;

  // While bit i of `seen` is set, runs[i] holds 2^i sorted nodes, all earlier than those of any
  // lower slot. Adding a node carries through the slots as adding 1 does through the bits.
  std::array<util_chain, 32> runs;
  uint32_t seen = 0;
  visit_nodes(list, [&](util_node* node) {
    util_chain carry{node, node};
    int i = 0;
    // The older run goes first to keep ties in order. With three nodes seen (binary 11), the
    // fourth merges with runs[0], then runs[1], and lands in runs[2].
    for (; seen >> i & 1; ++i) carry = util_chain_merge_degenerated(runs[i], carry, cmp);
    runs[i] = carry;
    ++seen;
  });

  util_chain sorted = runs[std::countr_zero(seen)];
  // Clears the lowest bit each time, going from later nodes to earlier ones. Six nodes (binary
  // 110) start from runs[1], and runs[2] is then merged in front.
  for (seen &= seen - 1; seen != 0; seen &= seen - 1) {
    sorted = util_chain_merge_degenerated(runs[std::countr_zero(seen)], sorted, cmp);
  }
  util_list_set(list, sorted);
}
