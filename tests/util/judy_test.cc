#include "util/judy.h"

#include <gtest/gtest.h>

namespace {

TEST(JudyMap, FreesItsValuesOnEraseAndClear) {
  using value_t = std::shared_ptr<int>;
  const auto token = std::make_shared<int>();
  judy_map_t<value_t> map;
  for (uint64_t i = 0; i < 100; ++i) EXPECT_EQ(map.add(std::make_unique<value_t>(token)), i);
  EXPECT_TRUE(map.erase(7));
  EXPECT_FALSE(map.erase(7));
  EXPECT_EQ(map.find(7), nullptr);
  EXPECT_EQ(token.use_count(), 1 + 99);
  map.clear();
  EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
