#include "util/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

struct item_t {
  util_node node;
  int value = 0;
};

int comparisons = 0;

int compare_values(const void* a, const void* b) {
  ++comparisons;
  return static_cast<const item_t*>(a)->value - static_cast<const item_t*>(b)->value;
}

// Also checks the backward links.
std::vector<item_t*> walk(util_list list) {
  std::vector<item_t*> items;
  util_node* last = nullptr;
  for (util_node* node = util_list_head(list); node; last = node, node = node->next) {
    EXPECT_TRUE(!last || node->prev == last);
    items.push_back(static_cast<item_t*>(node->data));
  }
  EXPECT_EQ(util_list_tail(list), last);
  return items;
}

util_list list_of(std::vector<item_t>& items) {
  util_list list = nullptr;
  for (item_t& item : items) util_list_insert_tail(list, item.node, &item);
  return list;
}

TEST(List, ConcatenatesSortsAndRemovesLikeAVector) {
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    std::vector<item_t> front(round % 70), back(round % 4);
    util_list list = list_of(front);
    util_list_concat(list, list_of(back));
    std::vector<item_t*> model;
    for (item_t& item : front) model.push_back(&item);
    for (item_t& item : back) model.push_back(&item);
    ASSERT_EQ(walk(list), model);

    for (item_t* item : model) item->value = random() % 12;
    util_list_sort(list, compare_values);
    std::stable_sort(model.begin(), model.end(),
                     [](item_t* a, item_t* b) { return a->value < b->value; });
    ASSERT_EQ(walk(list), model);

    while (!model.empty()) {
      const auto victim = model.begin() + random() % model.size();
      ASSERT_EQ(util_list_remove_existing(list, (*victim)->node), *victim);
      model.erase(victim);
      ASSERT_EQ(walk(list), model);
    }
    EXPECT_TRUE(util_list_empty(list));
  }
}

TEST(List, SortsOrderedInputByJoiningWholeRuns) {
  for (const int direction : {1, -1}) {
    std::vector<item_t> items(1000);
    for (int i = 0; i < 1000; ++i) items[i].value = direction * i;
    util_list list = list_of(items);
    comparisons = 0;
    util_list_sort(list, compare_values);
    EXPECT_LT(comparisons, 2 * 1000);
  }
}

TEST(List, ForeachMayFreeTheObjects) {
  static int freed;
  freed = 0;
  util_list list = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto* item = new item_t;
    util_list_insert_tail(list, item->node, item);
  }
  util_list_foreach(list, [](void* item) {
    delete static_cast<item_t*>(item);
    ++freed;
  });
  EXPECT_EQ(freed, 3);
}

}  // namespace
