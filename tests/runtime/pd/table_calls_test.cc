// What the PD table calls hand to the table engine: keys and action data as bytes.

#include "support/runtime_fixture.h"

namespace {

using TableCalls = RuntimeFixture;

constexpr p4_pd_entry_hdl_t UNTOUCHED = 12345;

bytes_t bytes_of(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

struct stored_t {
  bytes_t key;
  int prefix_width;
  int action_id;
  bytes_t action_data;

  bool operator==(const stored_t&) const = default;
};

std::ostream& operator<<(std::ostream& out, const stored_t& stored) {
  return out << testing::PrintToString(stored.key) << " /" << stored.prefix_width << " action "
             << stored.action_id << " " << testing::PrintToString(stored.action_data);
}

stored_t stored(rmt_table_t table, p4_pd_entry_hdl_t handle) {
  const table_entry_t& entry = tables_array[table].entries_array.at(handle);
  return {bytes_of(entry.key), entry.prefix_width, entry.action_id, bytes_of(entry.action_data)};
}

stored_t stored_default(rmt_table_t table) {
  const table_t& t = tables_array[table];
  return {{}, 0, t.default_action_id, bytes_of(t.default_action_data)};
}

TEST_F(TableCalls, KeysAndDataAreStoredInNetworkOrder) {
  p4_pd_entry_hdl_t handle = UNTOUCHED;
  const p4_pd_tarpon_ipv4_lpm_match_spec_t network{ip(10, 0, 0, 0), 8};
  const p4_pd_tarpon_set_nhop_action_spec_t next_hop{ip(10, 0, 0, 1), 3};
  ASSERT_EQ(p4_pd_tarpon_ipv4_lpm_table_add_with_set_nhop(0, DEVICE, &network, &next_hop, &handle),
            0u);
  ASSERT_EQ(handle, 0u);
  EXPECT_EQ(stored(RMT_TABLE_ipv4_lpm, 0),
            (stored_t{hex("0a000000"), 8, 0, hex("0a000001 00000003")}));

  ASSERT_EQ(p4_pd_tarpon_ipv4_lpm_table_add_with__drop(0, DEVICE, &network, &handle), 0u);
  EXPECT_EQ(stored(RMT_TABLE_ipv4_lpm, handle), (stored_t{hex("0a000000"), 8, 1, bytes_t(8)}));

  const p4_pd_tarpon_send_frame_match_spec_t port{2};
  const p4_pd_tarpon_rewrite_mac_action_spec_t smac{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
  ASSERT_EQ(p4_pd_tarpon_send_frame_table_add_with_rewrite_mac(0, DEVICE, &port, &smac, &handle),
            0u);
  EXPECT_EQ(stored(RMT_TABLE_send_frame, handle),
            (stored_t{hex("00000002"), 0, 0, hex("001122334455 0000")}));

  const p4_pd_tarpon_check_packet_from_intranet_match_spec_t ingress{0x1ff};
  ASSERT_EQ(p4_pd_tarpon_check_packet_from_intranet_table_add_with_set_packet_not_from_intranet(
                0, DEVICE, &ingress, &handle),
            0u);
  EXPECT_EQ(stored(RMT_TABLE_check_packet_from_intranet, handle),
            (stored_t{hex("000001ff"), 0, 1, bytes_t(8)}));
}

// An action without parameters leaves no data behind, whatever the entry or default held before.
TEST_F(TableCalls, ModifyAndDefaultsReplaceTheData) {
  p4_pd_entry_hdl_t handle = UNTOUCHED;
  const p4_pd_tarpon_forward_match_spec_t hop{ip(10, 0, 0, 1)};
  const p4_pd_tarpon_set_dmac_action_spec_t dmac{{1, 2, 3, 4, 5, 6}};
  ASSERT_EQ(p4_pd_tarpon_forward_table_add_with_set_dmac(0, DEVICE, &hop, &dmac, &handle), 0u);
  EXPECT_EQ(p4_pd_tarpon_forward_table_modify_with__drop(0, 0, handle), 0u);
  EXPECT_EQ(stored(RMT_TABLE_forward, handle), (stored_t{hex("0a000001"), 0, 1, bytes_t(8)}));
  const p4_pd_tarpon_set_dmac_action_spec_t other{{6, 5, 4, 3, 2, 1}};
  EXPECT_EQ(p4_pd_tarpon_forward_table_modify_with_set_dmac(0, 0, handle, &other), 0u);
  EXPECT_EQ(stored(RMT_TABLE_forward, handle),
            (stored_t{hex("0a000001"), 0, 0, hex("060504030201 0000")}));

  p4_pd_entry_hdl_t untouched = UNTOUCHED;
  EXPECT_EQ(p4_pd_tarpon_forward_set_default_action_set_dmac(0, DEVICE, &dmac, &untouched), 0u);
  EXPECT_EQ(stored_default(RMT_TABLE_forward), (stored_t{{}, 0, 0, hex("010203040506 0000")}));
  EXPECT_EQ(p4_pd_tarpon_forward_set_default_action__drop(0, DEVICE, &untouched), 0u);
  EXPECT_EQ(stored_default(RMT_TABLE_forward), (stored_t{{}, 0, 1, bytes_t(8)}));
  EXPECT_EQ(untouched, UNTOUCHED);

  EXPECT_EQ(p4_pd_tarpon_forward_table_delete(0, 0, handle), 0u);
  EXPECT_EQ(p4_pd_tarpon_forward_table_modify_with__drop(0, 0, handle), 0xffffffffu);
  EXPECT_EQ(p4_pd_tarpon_forward_table_delete(0, 0, handle), 1u);
}

TEST_F(TableCalls, AFullTableGivesAHandleOfAllOnes) {
  const p4_pd_tarpon_check_packet_from_intranet_match_spec_t port{1};
  p4_pd_entry_hdl_t handle = UNTOUCHED;
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(p4_pd_tarpon_check_packet_from_intranet_table_add_with_set_packet_from_intranet(
                  0, DEVICE, &port, &handle),
              0u);
  }
  EXPECT_EQ(p4_pd_tarpon_check_packet_from_intranet_table_add_with_set_packet_from_intranet(
                0, DEVICE, &port, &handle),
            1u);
  EXPECT_EQ(handle, 0xffffffffu);

  EXPECT_EQ(p4_pd_tarpon_clean_all(0, DEVICE), 0u);
  int first = 0;
  for (int table = RMT_TABLE_NONE + 1; table < RMT_TABLE_COUNT; ++table) {
    EXPECT_EQ(tables_array[table].default_action_id, NO_ACTION) << tables_array[table].name;
  }
  p4_pd_tarpon_check_packet_from_intranet_get_first_entry_handle(0, DEVICE, &first);
  EXPECT_EQ(first, -1);
}

}  // namespace
