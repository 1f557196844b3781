#include <functional>
#include <map>
#include <random>
#include <shared_mutex>
#include <thread>

#include "runtime/packet.h"
#include "runtime/tables/primitives.h"
#include "runtime/tables/tables.h"
#include "support/await.h"
#include "support/runtime_fixture.h"

namespace {

using testing::ElementsAre;

constexpr uint32_t REFUSED = 0xffffffff;

class Tables : public RuntimeFixture {
 protected:
  static uint32_t add_route(uint32_t prefix, uint16_t length, uint16_t port = 1) {
    const p4_pd_tarpon_ipv4_lpm_match_spec_t match{prefix, length};
    const p4_pd_tarpon_set_nhop_action_spec_t action{ip(10, 0, 0, 1), port};
    p4_pd_entry_hdl_t handle = 12345;
    const p4_pd_status_t status =
        p4_pd_tarpon_ipv4_lpm_table_add_with_set_nhop(0, DEVICE, &match, &action, &handle);
    EXPECT_EQ(status, handle == REFUSED ? 1u : 0u);
    return handle;
  }

  // The handle that the key hits, or NO_ENTRY. The table that follows must have no action.
  static int hit(table_t& table, uint32_t key) {
    phv_data_t phv = phv_init(0, PIPELINE_TYPE_INGRESS);
    phv.last_entry_hit = NO_ENTRY;
    fields_set_value(phv, table.key_field, key);
    table_apply(table, phv);
    return phv.last_entry_hit;
  }

  static std::string description(uint32_t handle) {
    char text[P4_PD_ENTRY_TEXT_SIZE] = "stale";
    p4_pd_tarpon_ipv4_lpm_get_entry(0, 0, handle, text, sizeof text);
    return text;
  }
};

// Keys repeat often. Exact: the oldest entry of a key wins. Longest prefix: a new entry takes its
// prefix over for good, and deleting the old one must not disturb it. Modify changes only the
// action, and the walk lists exactly the handles in use.
TEST_F(Tables, BothKindsAgreeWithAModelUnderRandomChanges) {
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
  for (const rmt_table_t id : {RMT_TABLE_forward, RMT_TABLE_ipv4_lpm}) {
    table_t& table = tables_array[id];
    const bool is_lpm = id == RMT_TABLE_ipv4_lpm;
    struct row_t {
      uint64_t prefix;
      int width, age, action_id;
      bool taken_over;
    };
    std::map<int, row_t> model;
    std::mt19937 random(7);

    for (int step = 0; step < 6000; ++step) {
      const uint32_t key = random() & 0x81018103;
      const int operation = static_cast<int>(random() % 6);
      const int action_id = static_cast<int>(random() % 2);
      if (operation < 3) {
        const int width = is_lpm ? random() % 33 : 32;
        const uint64_t prefix = uint64_t{key} >> (32 - width);
        int expected = 0;
        while (model.contains(expected)) ++expected;
        if (expected == table.max_size) expected = NO_ENTRY;

        table_entry_t entry{.prefix_width = width, .action_id = action_id};
        store_big_endian(entry.key, key);
        ASSERT_EQ(table_add_entry(table, entry), expected);
        if (expected == NO_ENTRY) continue;
        for (auto& [handle, row] : model) {
          row.taken_over |= is_lpm && row.width == width && row.prefix == prefix;
        }
        model[expected] = {prefix, width, step, action_id, false};
      } else {
        const int handle = static_cast<int>(random() % (table.max_size + 2)) - 1;
        const auto row = model.find(handle);
        if (operation < 5) {
          ASSERT_EQ(table_delete_entry(table, handle), row == model.end() ? 1 : 0);
          if (row != model.end()) model.erase(row);
        } else {
          ASSERT_EQ(table_modify_entry(table, handle, action_id, {}), row == model.end() ? -1 : 0);
          if (row != model.end()) row->second.action_id = action_id;
        }
      }

      int best = NO_ENTRY;
      for (const auto& [handle, row] : model) {
        if (row.taken_over || row.prefix != uint64_t{key} >> (32 - row.width)) continue;
        if (best == NO_ENTRY ||
            std::pair(row.width, -row.age) > std::pair(model[best].width, -model[best].age)) {
          best = handle;
        }
      }
      phv_data_t phv = phv_init(0, PIPELINE_TYPE_INGRESS);
      phv.last_entry_hit = NO_ENTRY;
      fields_set_value(phv, table.key_field, key);
      table_apply(table, phv);
      ASSERT_EQ(phv.last_entry_hit, best) << table.name << " at step " << step;
      const bool dropped = best != NO_ENTRY && model[best].action_id == 1;
      ASSERT_EQ(fields_get_egress_spec(phv), dropped ? EGRESS_SPEC_DROP : 0u) << step;

      std::vector<int> walked(model.size() + 1);
      walked[0] = table_get_first_entry_handle(table);
      table_get_next_entry_handles(table, walked[0], std::span(walked).subspan(1));
      std::vector<int> expected_walk;
      for (const auto& [handle, row] : model) expected_walk.push_back(handle);
      expected_walk.push_back(NO_ENTRY);
      ASSERT_EQ(walked, expected_walk) << table.name << " at step " << step;
    }
    tables_clean_all();
  }
}

TEST_F(Tables, EachHoldsExactlyItsCapacityUntilCleaned) {
  const int capacities[] = {32, 32, 1024, 1024, 1024, 512, 256};
  table_t* table = &tables_array[RMT_TABLE_check_packet_from_intranet];
  for (const int capacity : capacities) {
    for (int i = 0; i < capacity; ++i) ASSERT_EQ(table_add_entry(*table, {}), i);
    take_log();
    EXPECT_EQ(table_add_entry(*table, {}), NO_ENTRY);
    EXPECT_EQ(take_log(), table->name +
                              (": adding entry\nTable full. " + std::to_string(capacity)) +
                              " used entries, 0 dirty entries\n");
    EXPECT_EQ(p4_pd_tarpon_tables_clean_all(0, DEVICE), 0u);
    EXPECT_EQ(take_log(), "Cleaning all state (resetting all tables)\n");
    EXPECT_EQ(hit(*table, 0), NO_ENTRY);
    EXPECT_EQ(table_add_entry(*table, {}), 0);
    ++table;
  }
}

TEST_F(Tables, BadHandlesAndPrefixLengthsChangeNothing) {
  EXPECT_EQ(add_route(0, 33), REFUSED);
  EXPECT_EQ(add_route(0, 65535), REFUSED);
  ASSERT_EQ(add_route(0, 32), 0u);
  for (const int handle : {1, 1024, -1, INT32_MIN}) {
    take_log();
    EXPECT_EQ(p4_pd_tarpon_ipv4_lpm_table_modify_with__drop(0, 0, handle), REFUSED);
    EXPECT_EQ(p4_pd_tarpon_ipv4_lpm_table_delete(0, 0, handle), 1u);
    EXPECT_EQ(description(handle), "");
    const std::string number = std::to_string(handle);
    EXPECT_EQ(take_log(), "ipv4_lpm: modifying entry\nDeleting entry " + number +
                              " in ipv4_lpm\nInvalid entry index " + number + " in ipv4_lpm\n");
  }
  EXPECT_EQ(hit(tables_array[RMT_TABLE_ipv4_lpm], 0), 0);
}

// A packet that comes while a change waits for the table queues behind the change, so that
// traffic cannot hold changes off.
TEST_F(Tables, AWaitingChangeGoesBeforeLaterPackets) {
  table_t& table = tables_array[RMT_TABLE_ipv4_lpm];
  std::shared_lock packet_inside(table.lock);
  std::jthread controller([] { add_route(ip(10, 0, 0, 0), 8); });
  std::jthread later_packet([&] {
    EXPECT_TRUE(eventually([&] { return !std::shared_lock(table.lock, std::try_to_lock); }));
  });
  later_packet.join();
  packet_inside.unlock();
  controller.join();
  EXPECT_EQ(hit(table, ip(10, 1, 2, 3)), 0);
}

TEST_F(Tables, AreWalkedByHandleAndDescribedAsText) {
  for (int i = 0; i < 8; ++i) add_route(ip(10, 1, 0, i), 8);
  for (const int handle : {0, 1, 4, 5, 6}) p4_pd_tarpon_ipv4_lpm_table_delete(0, 0, handle);
  int first = 0;
  p4_pd_tarpon_ipv4_lpm_get_first_entry_handle(0, DEVICE, &first);
  EXPECT_EQ(first, 2);
  const auto after = [](int handle, int n) {
    std::vector<int> slots(3, 99);
    p4_pd_tarpon_ipv4_lpm_get_next_entry_handles(0, 0, handle, n, slots.data());
    return slots;
  };
  EXPECT_THAT(after(2, 3), ElementsAre(3, 7, -1));
  EXPECT_THAT(after(1, 2), ElementsAre(2, 3, 99));
  EXPECT_THAT(after(-1, 3), ElementsAre(-1, -1, -1));
  EXPECT_THAT(after(2, -1), ElementsAre(99, 99, 99));

  const std::string key =
      "\tkey:\n\t\tipv4_dstAddr: 0x0a010002 (10 1 0 2),\t\n\tprefix_length:\n\t\t8\n";
  EXPECT_EQ(description(2), key +
                                "\taction:\n\t\tset_nhop\n\taction data:\n\t\t"
                                "nhop_ipv4: 0x0a000001 (10 0 0 1),\tport: 0x00000001 (0 0 0 1),\t");
  EXPECT_EQ(p4_pd_tarpon_ipv4_lpm_table_modify_with__drop(0, 0, 2), 0u);
  const std::string dropping = key + "\taction:\n\t\t_drop\n\taction data:\n\t\t";
  EXPECT_EQ(description(2), dropping);

  take_log();
  tables_print_entries_ipv4_lpm();
  EXPECT_THAT(take_log(), testing::StartsWith("PRINTING ENTRIES FOR TABLE ipv4_lpm\n\n"
                                              "\n**********\nentry at index 2:\n" +
                                              dropping + "\n**********\n\n\n**********\n"));
  testing::internal::CaptureStdout();
  tables_print(RMT_TABLE_ipv4_lpm);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Printing table ipv4_lpm\nentry at 2\nentry at 3\nentry at 7\n");
  EXPECT_EQ(tables_get_action_id(RMT_TABLE_ipv4_lpm, action__drop), 1);
}

// At TRACE an add writes the new entry; its description names the table's key field and action.
TEST_F(Tables, EachTableDescribesItsEntriesInItsOwnTerms) {
  p4_pd_entry_hdl_t handle = 0;
  const auto key = [](const char* field, const char* value) {
    return std::string("\tkey:\n\t\t") + field + ": " + value + ",\t\n";
  };
  const auto action = [](const char* name, const std::string& data = "") {
    return std::string("\taction:\n\t\t") + name + "\n\taction data:\n\t\t" + data;
  };
  const struct {
    rmt_table_t table;
    std::function<void()> add;
    std::string description;
  } cases[] = {
      {RMT_TABLE_check_packet_from_intranet,
       [&] {
         const p4_pd_tarpon_check_packet_from_intranet_match_spec_t port{1};
         p4_pd_tarpon_check_packet_from_intranet_table_add_with_set_packet_from_intranet(
             0, DEVICE, &port, &handle);
       },
       key("standard_metadata_ingress_port", "0x00000001 (0 0 0 1)") +
           action("set_packet_from_intranet")},
      {RMT_TABLE_check_packet_to_internet,
       [&] {
         const p4_pd_tarpon_check_packet_to_internet_match_spec_t local{ip(10, 1, 0, 0), 8};
         p4_pd_tarpon_check_packet_to_internet_table_add_with_set_packet_not_to_internet(
             0, DEVICE, &local, &handle);
       },
       key("ipv4_dstAddr", "0x0a010000 (10 1 0 0)") + "\tprefix_length:\n\t\t8\n" +
           action("set_packet_not_to_internet")},
      {RMT_TABLE_outgoing_src_replacement,
       [&] {
         const p4_pd_tarpon_outgoing_src_replacement_match_spec_t from{ip(10, 0, 0, 1)};
         const p4_pd_tarpon_change_packet_source_ip_action_spec_t hide{ip(255, 51, 100, 1)};
         p4_pd_tarpon_outgoing_src_replacement_table_add_with_change_packet_source_ip(
             0, DEVICE, &from, &hide, &handle);
       },
       key("ipv4_srcAddr", "0x0a000001 (10 0 0 1)") +
           action("change_packet_source_ip", "new_src_ipv4: 0xff336401 (255 51 100 1),\t")},
      {RMT_TABLE_incoming_dst_replacement,
       [&] {
         const p4_pd_tarpon_incoming_dst_replacement_match_spec_t to{ip(198, 51, 100, 1)};
         p4_pd_tarpon_incoming_dst_replacement_table_add_with__drop(0, DEVICE, &to, &handle);
       },
       key("ipv4_dstAddr", "0xc6336401 (198 51 100 1)") + action("_drop")},
      {RMT_TABLE_ipv4_lpm,
       [&] {
         const p4_pd_tarpon_ipv4_lpm_match_spec_t network{ip(0, 0, 0, 0), 0};
         const p4_pd_tarpon_set_nhop_action_spec_t next_hop{ip(10, 0, 0, 254), 511};
         p4_pd_tarpon_ipv4_lpm_table_add_with_set_nhop(0, DEVICE, &network, &next_hop, &handle);
       },
       key("ipv4_dstAddr", "0x00000000 (0 0 0 0)") + "\tprefix_length:\n\t\t0\n" +
           action("set_nhop",
                  "nhop_ipv4: 0x0a0000fe (10 0 0 254),\tport: 0x000001ff (0 0 1 255),\t")},
      {RMT_TABLE_forward,
       [&] {
         const p4_pd_tarpon_forward_match_spec_t hop{ip(10, 0, 0, 254)};
         const p4_pd_tarpon_set_dmac_action_spec_t dmac{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
         p4_pd_tarpon_forward_table_add_with_set_dmac(0, DEVICE, &hop, &dmac, &handle);
       },
       key("routing_metadata_nhop_ipv4", "0x0a0000fe (10 0 0 254)") +
           action("set_dmac", "dmac: 0x001122334455,\t")},
      {RMT_TABLE_send_frame,
       [&] {
         const p4_pd_tarpon_send_frame_match_spec_t port{300};
         const p4_pd_tarpon_rewrite_mac_action_spec_t smac{{0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54}};
         p4_pd_tarpon_send_frame_table_add_with_rewrite_mac(0, DEVICE, &port, &smac, &handle);
       },
       key("standard_metadata_egress_port", "0x0000012c (0 0 1 44)") +
           action("rewrite_mac", "smac: 0xfedcba987654,\t")},
  };
  rmt_log_level_set(P4_LOG_LEVEL_TRACE);
  for (const auto& test : cases) {
    table_t& table = tables_array[test.table];
    SCOPED_TRACE(table.name);
    test.add();
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(take_log(), std::string(table.name) +
                              ": adding entry\nempty index: 0\n\n**********\nentry at index 0:\n" +
                              test.description + "\n**********\n\n");
    char text[P4_PD_ENTRY_TEXT_SIZE];
    table_get_entry_string(table, 0, text);
    EXPECT_EQ(text, test.description);
  }
}

TEST(TextDeathTest, ATextThatDoesNotFitStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  char buffer[4];
  text_writer_t text(buffer);
  text.print("abc");
  EXPECT_DEATH(text.print("d"), "bytes_output < max_entry_length");
}

TEST(Primitives, MaskAndAlignToTheRight) {
  phv_data_t phv = phv_init(0, PIPELINE_TYPE_INGRESS);
  fields_set_egress_spec(phv, 0x0f);
  MODIFY_FIELD_GENERIC(phv, RMT_FIELD_INSTANCE_standard_metadata_egress_spec, 4, hex("99 ffffffa0"),
                       hex("fffffff0"));
  EXPECT_EQ(fields_get_egress_spec(phv), 0x1afu);

  bytes_t bytes = hex("112233");
  _MODIFY_FIELD_BYTE_BUF(bytes, hex("aabb"), hex("f0ff"));
  EXPECT_EQ(bytes, hex("11a2bb"));
}

TEST(Actions, AreNamedAndDropAccordingToTheirPipeline) {
  const ActionFn stranger = [](phv_data_t&, const action_data_t&) {};
  EXPECT_STREQ(action_get_name(action_set_dmac), "set_dmac");
  EXPECT_EQ(action_get_name(stranger), nullptr);
  char buffer[8] = "x";
  text_writer_t text(buffer);
  action_dump_action_data(stranger, {1, 2, 3, 4}, text);
  EXPECT_STREQ(buffer, "");

  for (const pipeline_type_t type : {PIPELINE_TYPE_INGRESS, PIPELINE_TYPE_EGRESS}) {
    phv_data_t phv = phv_init(0, type);
    fields_set_egress_spec(phv, 5);
    action__drop(phv, {});
    const bool ingress = type == PIPELINE_TYPE_INGRESS;
    EXPECT_EQ(fields_get_egress_spec(phv), ingress ? EGRESS_SPEC_DROP : 5u);
    EXPECT_EQ(phv.deparser_drop_signal, !ingress);
  }
}

}  // namespace
