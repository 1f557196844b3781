#include "util/cheap_trie.h"

#include <array>
#include <cstdio>
#include <memory>
#include <utility>

#include "util/check.h"

namespace {

// The node that d whole bytes lead to holds the prefixes of 8d to 8d + 7 bits. Every node but the
// root holds at least one prefix or child.
struct node_t {
  std::array<std::unique_ptr<node_t>, 256> branch;
  std::array<void*, 255> pref{};  // 1, 2, 4 ... 128 slots for 0, 1, 2 ... 7 leftover bits.
  int branch_num = 0;
  int pref_num = 0;
  node_t* parent = nullptr;
  int byte = 0;  // Its place in the parent's `branch`.
};

// The slot of the prefix that ends `bits` bits into `byte`.
void*& slot(node_t& node, int bits, unsigned byte) {
  return node.pref[(1u << bits) - 1 + (byte >> (8 - bits))];
}

void*& slot_of_prefix(node_t& node, bytes_view_t prefix, int width) {
  const int bits = width % 8;
  return slot(node, bits, bits == 0 ? 0 : prefix[width / 8]);
}

void print_node(node_t& node, int width) {
  std::printf("pref_num %d, branch_num %d\n", node.pref_num, node.branch_num);
  for (int bits = 7; bits > 0; --bits) {
    for (unsigned byte = 0; byte < 256; byte += 256 >> bits) {
      if (slot(node, bits, byte)) std::printf("%u / %d\n", byte, width + bits);
    }
  }
  if (slot(node, 0, 0)) std::printf("/ %d\n", width);
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (!node.branch[byte]) continue;
    std::printf("-> %u\n", byte);
    print_node(*node.branch[byte], width + 8);
  }
}

}  // namespace

struct cheap_trie_t {
  std::unique_ptr<node_t> root;
  int key_width_bytes = 0;
};

namespace {

bytes_view_t whole_bytes(const cheap_trie_t& trie, bytes_view_t prefix, int width) {
  TSW_CHECK(width >= 0 && width <= 8 * trie.key_width_bytes);
  TSW_CHECK(prefix.size() * 8 >= static_cast<size_t>(width));
  return prefix.first(width / 8);
}

node_t* find_node(const cheap_trie_t& trie, bytes_view_t prefix, int width) {
  node_t* node = trie.root.get();
  for (const uint8_t byte : whole_bytes(trie, prefix, width)) {
    node = node->branch[byte].get();
    if (!node) break;
  }
  return node;
}

}  // namespace

cheap_trie_ptr cheap_trie_create(int key_width_bytes) {
  TSW_CHECK(key_width_bytes >= 0 && key_width_bytes <= 64);
  return cheap_trie_ptr(new cheap_trie_t{std::make_unique<node_t>(), key_width_bytes});
}

void cheap_trie_destroy(cheap_trie_t* trie) { delete trie; }

void cheap_trie_insert(cheap_trie_t& trie, bytes_view_t prefix, int width, void* data) {
  TSW_CHECK(data != nullptr);
  node_t* node = trie.root.get();
  for (const uint8_t byte : whole_bytes(trie, prefix, width)) {
    std::unique_ptr<node_t>& child = node->branch[byte];
    if (!child) {
      child = std::make_unique<node_t>();
      child->parent = node;
      child->byte = byte;
      ++node->branch_num;
    }
    node = child.get();
  }
  if (!std::exchange(slot_of_prefix(*node, prefix, width), data)) ++node->pref_num;
}

void* cheap_trie_find(const cheap_trie_t& trie, bytes_view_t prefix, int width) {
  node_t* const node = find_node(trie, prefix, width);
  return node ? slot_of_prefix(*node, prefix, width) : nullptr;
}

void* cheap_trie_delete(cheap_trie_t& trie, bytes_view_t prefix, int width) {
  node_t* node = find_node(trie, prefix, width);
  if (!node) return nullptr;
  void* const data = std::exchange(slot_of_prefix(*node, prefix, width), nullptr);
  if (!data) return nullptr;

  --node->pref_num;
  while (node->pref_num == 0 && node->branch_num == 0 && node->parent) {
    node_t* const parent = node->parent;
    parent->branch[node->byte].reset();
    --parent->branch_num;
    node = parent;
  }
  return data;
}

void* cheap_trie_get(const cheap_trie_t& trie, bytes_view_t key) {
  TSW_CHECK(key.size() >= static_cast<size_t>(trie.key_width_bytes));
  void* best = nullptr;
  node_t* node = trie.root.get();
  for (const uint8_t byte : key.first(trie.key_width_bytes)) {
    for (int bits = 7; bits >= 0 && node->pref_num > 0; --bits) {
      if (void* const data = slot(*node, bits, byte)) {
        best = data;
        break;
      }
    }
    node = node->branch[byte].get();
    if (!node) return best;
  }
  void* const whole_key = slot(*node, 0, 0);
  return whole_key ? whole_key : best;
}

void cheap_trie_print(const cheap_trie_t& trie) { print_node(*trie.root, 0); }
