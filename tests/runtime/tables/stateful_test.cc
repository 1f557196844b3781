#include "runtime/tables/stateful.h"

#include "runtime/pd/helpers.h"
#include "runtime/tables/action_profiles.h"
#include "support/runtime_fixture.h"

namespace {

using testing::ElementsAre;

class Stateful : public RuntimeFixture {
 protected:
  Stateful() { stateful_init_meters(meter, 2, "m"); }
  ~Stateful() override { p4_pd_set_meter_time(0, 0); }

  // The initials of the colours of `count` packets.
  std::string colors(int count, uint32_t cost) {
    std::string initials;
    while (count-- > 0) initials += color_to_str(stateful_execute_meter(meter, 1, cost))[0];
    return initials;
  }

  meter_t meter;
};

TEST_F(Stateful, CountersAndRegisters) {
  counter_t counter;
  stateful_init_counters(counter, 3, "c");
  stateful_write_counter(counter, 1, 7);
  stateful_write_counter(counter, 2, 1);
  stateful_increase_counter(counter, 1, 3);
  EXPECT_EQ(take_log(), "counter c[1] was incremented, new value is 10\n");
  stateful_reset_counter(counter, 2);
  EXPECT_THAT(counter.instances, ElementsAre(0, 10, 0));
  stateful_reset_counters(counter);
  EXPECT_EQ(stateful_read_counter(counter, 1), 0u);

  reg_t reg;
  stateful_init_registers(reg, 3, 2);
  reg.instances.back() = 1;
  stateful_reset_registers(reg);
  EXPECT_EQ(reg.instances, bytes_t(6));
}

TEST_F(Stateful, WithTimeFrozenAMeterSpendsItsBursts) {
  p4_pd_set_meter_time(0, 1);
  p4_pd_configure_packets_meter(meter, 1, {1'000'000, 2, 1'000'000, 4, PD_METER_TYPE_COLOR_AWARE});
  EXPECT_EQ(colors(6, 1), "GGYYRR");
  EXPECT_THAT(meter.instances[1].counters, ElementsAre(2, 2, 2));
  EXPECT_THAT(take_log(), testing::StartsWith("meter m is marking packet GREEN\n"));

  p4_pd_configure_bytes_meter(meter, 1, {8000, 1, 8000, 3, PD_METER_TYPE_COLOR_AWARE});
  EXPECT_EQ(meter.instances[1].queues[0].info_rate, 1.0);
  EXPECT_EQ(colors(4, 125), "GYYR");

  stateful_reset_meter(meter, 1);
  EXPECT_EQ(colors(1, 0), "R") << "a meter without buckets";
}

TEST_F(Stateful, RunningTimeRefillsUpToTheBurstAndKeepsFractions) {
  stateful_meter_set_queue(meter, 1, 1e9, 5, METER_EXCEED_ACTION_COLOR_GREEN);
  EXPECT_EQ(colors(1, 6), "R");
  EXPECT_EQ(meter.instances[1].queues[0].tokens, 5u);

  // One token per 1024 microseconds, asked for more often than that.
  stateful_meter_set_queue(meter, 1, 1.0 / 1024, 1, METER_EXCEED_ACTION_COLOR_GREEN);
  EXPECT_EQ(colors(1, 1), "G");
  EXPECT_TRUE(eventually([&] { return colors(1, 1) == "G"; }));
  EXPECT_EQ(meter.instances[1].queues[0].last_timestamp % 1024, 0u);
}

TEST(PrefixMask, ClearsTheBitsBeyondThePrefix) {
  for (const auto& [length, bits] : {std::pair(0, 0u), {9, 0xff800000}, {32, ~0u}, {40, ~0u}}) {
    table_key_t mask{0xff, 0xff, 0xff, 0xff};
    build_mask_ipv4_lpm(mask, {0, static_cast<uint16_t>(length)});
    EXPECT_EQ(load_big_endian(mask), bits) << length;
  }
}

TEST(ActionProfiles, GroupsTakeTheLowestIndexAndHoldEachMemberOnce) {
  const rmt_act_prof_t spare = RMT_ACT_PROF_COUNT;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(action_profiles_create_group(spare), i);
  EXPECT_EQ(action_profiles_add_member_to_group(spare, 1, 7), 0);
  EXPECT_EQ(action_profiles_add_member_to_group(spare, 1, 7), 1);
  EXPECT_EQ(action_profiles_add_member_to_group(spare, 2, 7), 0);
  EXPECT_EQ(action_profiles_delete_member_from_group(spare, 2, 7), 0);
  EXPECT_EQ(action_profiles_delete_member_from_group(spare, 2, 7), 1);

  EXPECT_EQ(action_profiles_delete_group(spare, 1), 0);
  EXPECT_EQ(action_profiles_delete_group(spare, 1), 1);
  EXPECT_EQ(action_profiles_create_group(spare), 1);
  EXPECT_EQ(action_profiles_delete_member_from_group(spare, 1, 7), 1);

  action_profiles_clean(spare);
  EXPECT_EQ(action_profiles_delete_group(spare, 0), 1);
}

}  // namespace
