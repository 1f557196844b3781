#include "rpc/server_fixture.h"
#include "runtime/pipeline/learning_filter.h"

namespace {

using namespace p4_pd_rpc;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr int32_t SESSION = -1;  // Never opened.

// A value of each action specification, and how an entry's description shows it.
template <typename Spec>
struct sample_t {
  Spec spec;
  std::string text;
};

template <typename Spec>
sample_t<Spec> sample_action() {
  Spec spec;
  if constexpr (requires { spec.action_port; }) {
    spec.action_nhop_ipv4 = ip(200, 1, 2, 3);
    spec.action_port = -2;
    return {spec, "nhop_ipv4: 0xc8010203 (200 1 2 3),\tport: 0x0000fffe (0 0 255 254),\t"};
  } else if constexpr (requires { spec.action_new_src_ipv4; }) {
    spec.action_new_src_ipv4 = ip(200, 1, 2, 4);
    return {spec, "new_src_ipv4: 0xc8010204 (200 1 2 4),\t"};
  } else if constexpr (requires { spec.action_new_dst_ipv4; }) {
    spec.action_new_dst_ipv4 = ip(200, 1, 2, 5);
    return {spec, "new_dst_ipv4: 0xc8010205 (200 1 2 5),\t"};
  } else if constexpr (requires { spec.action_dmac; }) {
    spec.action_dmac = MacAddr_t("\0\x81\2\3\4\5 and more", 15);
    return {spec, "dmac: 0x008102030405,\t"};
  } else {
    spec.action_smac = "abcdef";
    return {spec, "smac: 0x616263646566,\t"};
  }
}

template <typename Spec, typename Key>
sample_t<Spec> sample_match(Key Spec::*key, const std::string& name) {
  sample_t<Spec> sample;
  sample.spec.*key = static_cast<Key>(ip(200, 1, 128, 3));
  sample.text =
      "\tkey:\n\t\t" + name +
      (sizeof(Key) == 4 ? ": 0xc8018003 (200 1 128 3),\t\n" : ": 0x00008003 (0 0 128 3),\t\n");
  if constexpr (requires { sample.spec.ipv4_dstAddr_prefix_length; }) {
    sample.spec.ipv4_dstAddr_prefix_length = 17;
    sample.text += "\tprefix_length:\n\t\t17\n";
  }
  return sample;
}

#define DEFINE_SAMPLE_MATCH(table, kind, key_field, ...)                        \
  auto sample_match_##table() {                                                 \
    return sample_match(&tarpon_##table##_match_spec_t::key_field, #key_field); \
  }
TARPON_TABLES(DEFINE_SAMPLE_MATCH)

std::string description(table_t& table, int handle) {
  char text[P4_PD_ENTRY_TEXT_SIZE];
  table_get_entry_string(table, handle, text);
  return text;
}

std::string action_text(const std::string& action, const std::string& data) {
  return "\taction:\n\t\t" + action + "\n\taction data:\n\t\t" + data;
}

std::string default_action_text(table_t& table) {
  const std::lock_guard guard(table.lock);
  if (table.default_action_id == NO_ACTION) return "none";
  const ActionFn action = table.actions[table.default_action_id];
  char data[P4_PD_ENTRY_TEXT_SIZE];
  text_writer_t text(data);
  action_dump_action_data(action, table.default_action_data, text);
  return action_text(action_get_name(action), data);
}

class Tarpon : public RpcServer {
 protected:
  tarponClient& client() { return rpc->tarpon; }

  // `action` is one sample, or nothing for an action without parameters.
  template <typename Add, typename Modify, typename SetDefault, typename Match, typename... Action>
  void check_action(rmt_table_t id, int action_id, const std::string& name, Add add, Modify modify,
                    SetDefault set_default, const Match& match, const Action&... action) {
    table_t& table = tables_array[id];
    const std::string prefix = std::string("In ") + table.name;
    SCOPED_TRACE(table.name + (", " + name));
    const std::string expected = action_text(name, (std::string() + ... + action.text));
    tables_clean_all();
    table_add_entry(table, {.action_id = 1 - action_id});

    EXPECT_EQ(announced([&] {
                EXPECT_EQ((client().*add)(SESSION, target, match.spec, action.spec...), 1);
                EXPECT_EQ((client().*modify)(SESSION, -1, 0, action.spec...), 0);
                EXPECT_EQ((client().*set_default)(SESSION, target, action.spec...), 0);
              }),
              prefix + "_table_add_with_" + name + "\n" + prefix + "_table_modify_with_" + name +
                  "\n" + prefix + "_set_default_action_" + name + "\n");
    EXPECT_EQ(description(table, 1), match.text + expected);
    EXPECT_THAT(description(table, 0), testing::EndsWith(expected));
    EXPECT_EQ(default_action_text(table), expected);
    EXPECT_EQ((client().*modify)(SESSION, 0, 2, action.spec...), -1);
  }

  template <typename Delete, typename First, typename Next, typename Get>
  void check_table(rmt_table_t id, Delete remove, First first, Next next, Get get) {
    table_t& table = tables_array[id];
    SCOPED_TRACE(table.name);
    const std::string prefix = std::string("In ") + table.name;
    tables_clean_all();
    EXPECT_EQ((client().*first)(SESSION, target), -1);
    while (table_add_entry(table, {}) != NO_ENTRY) {
    }

    EXPECT_EQ(announced([&] {
                EXPECT_EQ((client().*remove)(SESSION, 0, 0), 0);
                EXPECT_EQ((client().*remove)(SESSION, 0, 0), 1);
                EXPECT_EQ((client().*first)(SESSION, target), 1);
                std::vector<int32_t> handles;
                (client().*next)(handles, SESSION, 0, 1, 2);
                EXPECT_THAT(handles, ElementsAre(2, 3));
                (client().*next)(handles, SESSION, 0, 0, INT32_MAX);
                EXPECT_EQ(std::ssize(handles), table.max_size - 1);
                EXPECT_THROW((client().*next)(handles, SESSION, 0, 0, -1),
                             apache::thrift::TApplicationException);
                std::string text;
                (client().*get)(text, SESSION, 0, 1, true);
                EXPECT_EQ(text, description(table, 1));
                (client().*get)(text, SESSION, 0, 0, false);
                EXPECT_EQ(text, "");
                (client().*get)(text, SESSION, -1, -1, false);
                EXPECT_EQ(text, "");
              }),
              prefix + "_table_delete\n" + prefix + "_table_delete\n" + prefix +
                  "_get_first_entry_handle\n" + prefix + "_get_next_entry_handles\n" + prefix +
                  "_get_next_entry_handles\n" + prefix + "_get_next_entry_handles\n" + prefix +
                  "_get_entry\n" + prefix + "_get_entry\n" + prefix + "_get_entry\n");
  }
};

TEST_F(Tarpon, EveryActionMethodChangesItsOwnTableWithItsOwnAction) {
#define CHECK_ACTION(table, id, action, ...)                                                   \
  check_action(RMT_TABLE_##table, id, #action, &tarponClient::table##_table_add_with_##action, \
               &tarponClient::table##_table_modify_with_##action,                              \
               &tarponClient::table##_set_default_action_##action,                             \
               sample_match_##table() __VA_OPT__(, __VA_ARGS__));
#define CHECK_DATA_ACTION(table, id, action) \
  CHECK_ACTION(table, id, action, sample_action<tarpon_##action##_action_spec_t>())
  TARPON_ACTIONS(CHECK_ACTION, CHECK_DATA_ACTION)
}

TEST_F(Tarpon, EveryTableMethodReadsOrDeletesInItsOwnTable) {
#define CHECK_TABLE(table, ...)                                       \
  check_table(RMT_TABLE_##table, &tarponClient::table##_table_delete, \
              &tarponClient::table##_get_first_entry_handle,          \
              &tarponClient::table##_get_next_entry_handles, &tarponClient::table##_get_entry);
  TARPON_TABLES(CHECK_TABLE)
}

TEST_F(Tarpon, EveryCounterMethodReadsItsOwnCounter) {
  uint64_t value = uint64_t{1} << 63;
#define CHECK_COUNTER(table, unit, outcome)                                                      \
  {                                                                                              \
    const std::lock_guard guard(tables_array[RMT_TABLE_##table].counters_lock);                  \
    tables_array[RMT_TABLE_##table].counters.counter_##outcome##_##unit = ++value;               \
  }                                                                                              \
  EXPECT_EQ(announced([&] {                                                                      \
              EXPECT_EQ(client().table##_table_read_##unit##_counter_##outcome(SESSION, target), \
                        static_cast<int64_t>(value));                                            \
            }),                                                                                  \
            "In " #table "_table_read_" #unit "_counter_" #outcome "\n");
#define CHECK_COUNTERS(table, ...) TARPON_COUNTERS(CHECK_COUNTER, table)
  TARPON_TABLES(CHECK_COUNTERS)
}

// Handles that are not in use, sessions never opened, and a device and pipe of all ones.
TEST_F(Tarpon, AFullTableAnswersAnAddWithMinusOne) {
  table_t& table = tables_array[RMT_TABLE_check_packet_from_intranet];
  target.dev_pipe_id = -1;
  for (int handle = 0; handle < table.max_size; ++handle) {
    EXPECT_EQ(client().check_packet_from_intranet_table_add_with_set_packet_from_intranet(
                  SESSION, target, {}),
              handle);
  }
  EXPECT_EQ(client().check_packet_from_intranet_table_add_with_set_packet_from_intranet(SESSION,
                                                                                        target, {}),
            -1);
  for (const int handle : {5, 0}) {
    EXPECT_EQ(client().check_packet_from_intranet_table_delete(SESSION, -1, handle), 0);
  }
  EXPECT_EQ(client().check_packet_from_intranet_table_add_with_set_packet_not_from_intranet(
                SESSION, target, {}),
            0);
  EXPECT_EQ(client().check_packet_from_intranet_table_modify_with_set_packet_from_intranet(SESSION,
                                                                                           -1, 5),
            -1);

  std::vector<int32_t> handles{7};
  client().check_packet_from_intranet_get_next_entry_handles(handles, SESSION, -1, 3, 3);
  EXPECT_THAT(handles, ElementsAre(4, 6, 7));
  for (const auto& [after, n] : {std::pair(3, 0), std::pair(-1, 10), std::pair(31, 10)}) {
    client().check_packet_from_intranet_get_next_entry_handles(handles, SESSION, -1, after, n);
    EXPECT_THAT(handles, testing::IsEmpty()) << after << ", " << n;
  }
}

TEST_F(Tarpon, AShortAddressOrABadPrefixLengthChangesNothing) {
  table_t& forward = tables_array[RMT_TABLE_forward];
  table_add_entry(forward, {.action_id = 1});
  tarpon_set_dmac_action_spec_t short_address;
  short_address.action_dmac = "abcde";
  EXPECT_EQ(client().forward_table_add_with_set_dmac(SESSION, target, {}, short_address), -1);
  EXPECT_EQ(client().forward_table_modify_with_set_dmac(SESSION, 0, 0, short_address), -1);
  EXPECT_EQ(client().forward_set_default_action_set_dmac(SESSION, target, short_address), -1);
  EXPECT_EQ(client().send_frame_set_default_action_rewrite_mac(SESSION, target, {}), -1);
  EXPECT_THAT(description(forward, 0), HasSubstr("_drop"));
  EXPECT_EQ(description(forward, 1), "");
  EXPECT_EQ(default_action_text(forward), "none");

  tarpon_ipv4_lpm_match_spec_t prefix;
  prefix.ipv4_dstAddr_prefix_length = -1;
  EXPECT_EQ(client().ipv4_lpm_table_add_with__drop(SESSION, target, prefix), -1);
}

TEST_F(Tarpon, CleaningMirroringAndTheLearningTimeout) {
  using namespace std::chrono_literals;
  EXPECT_EQ(announced([&] {
              client().set_learning_timeout(SESSION, 0, 5000);
              table_add_entry(tables_array[RMT_TABLE_forward], {});
              EXPECT_EQ(client().tables_clean_all(SESSION, target), 0);
              EXPECT_EQ(description(tables_array[RMT_TABLE_forward], 0), "");
              EXPECT_EQ(lf_learning_timeout(), 5ms);
              EXPECT_EQ(client().clean_all(SESSION, target), 0);
              EXPECT_EQ(lf_learning_timeout(), 2s);

              EXPECT_EQ(client().mirroring_mapping_add(65536 + 1, 65536 + 5), 0);
              EXPECT_EQ(client().mirroring_mapping_get_egress_port(65536 + 1), 5);
              EXPECT_EQ(client().mirroring_mapping_delete(1), 0);
              EXPECT_EQ(client().mirroring_mapping_delete(1), 1);
            }),
            "In tables_clean_all\nIn clean_all\nIn mirroring_mapping_add\n"
            "In mirroring_mapping_get_egress_port\nIn mirroring_mapping_delete\n"
            "In mirroring_mapping_delete\n");
}

}  // namespace
