// The table calls of tsw/pd.h: each turns its specifications into the table engine's bytes.

#include <algorithm>

#include "runtime/pipeline/learning_filter.h"
#include "runtime/tables/stateful.h"
#include "runtime/tables/tables.h"
#include "tsw/pd.h"

namespace {

struct match_t {
  uint32_t value;
  int prefix_width = 0;
};

match_t build_key(const p4_pd_tarpon_check_packet_from_intranet_match_spec_t& spec) {
  return {spec.standard_metadata_ingress_port};
}

match_t build_key(const p4_pd_tarpon_check_packet_to_internet_match_spec_t& spec) {
  return {spec.ipv4_dstAddr, spec.ipv4_dstAddr_prefix_length};
}

match_t build_key(const p4_pd_tarpon_outgoing_src_replacement_match_spec_t& spec) {
  return {spec.ipv4_srcAddr};
}

match_t build_key(const p4_pd_tarpon_incoming_dst_replacement_match_spec_t& spec) {
  return {spec.ipv4_dstAddr};
}

match_t build_key(const p4_pd_tarpon_ipv4_lpm_match_spec_t& spec) {
  return {spec.ipv4_dstAddr, spec.ipv4_dstAddr_prefix_length};
}

match_t build_key(const p4_pd_tarpon_forward_match_spec_t& spec) {
  return {spec.routing_metadata_nhop_ipv4};
}

match_t build_key(const p4_pd_tarpon_send_frame_match_spec_t& spec) {
  return {spec.standard_metadata_egress_port};
}

action_data_t words(uint32_t first, uint32_t second = 0) {
  action_data_t data;
  store_big_endian(data, uint64_t{first} << 32 | second);
  return data;
}

action_data_t address(const p4_pd_mac_t& mac) {
  action_data_t data{};
  std::copy(mac.begin(), mac.end(), data.begin());
  return data;
}

action_data_t build_action_spec(const p4_pd_tarpon_change_packet_dst_ip_action_spec_t& spec) {
  return words(spec.action_new_dst_ipv4);
}

action_data_t build_action_spec(const p4_pd_tarpon_change_packet_source_ip_action_spec_t& spec) {
  return words(spec.action_new_src_ipv4);
}

action_data_t build_action_spec(const p4_pd_tarpon_set_nhop_action_spec_t& spec) {
  return words(spec.action_nhop_ipv4, spec.action_port);
}

action_data_t build_action_spec(const p4_pd_tarpon_set_dmac_action_spec_t& spec) {
  return address(spec.action_dmac);
}

action_data_t build_action_spec(const p4_pd_tarpon_rewrite_mac_action_spec_t& spec) {
  return address(spec.action_smac);
}

p4_pd_status_t add(int (*add_entry)(const table_entry_t&), match_t match, int action_id,
                   const action_data_t& data, p4_pd_entry_hdl_t* entry_hdl) {
  table_entry_t entry{
      .prefix_width = match.prefix_width, .action_id = action_id, .action_data = data};
  store_big_endian(entry.key, match.value);
  const int handle = add_entry(entry);
  *entry_hdl = handle;
  return handle == NO_ENTRY ? P4_PD_REFUSED : P4_PD_SUCCESS;
}

template <typename T>
std::span<T> slots(T* first, int count) {
  return {first, static_cast<size_t>(std::max(count, 0))};
}

}  // namespace

// As in p4_pd_tarpon_forward_table_add_with_set_dmac, ..._table_modify_with_set_dmac and
// ..._set_default_action_set_dmac. The last argument is the action_spec parameter, if there is one.
#define DEFINE_ACTION_CALLS(table, id, action, data, ...)                                   \
  p4_pd_status_t p4_pd_tarpon_##table##_table_add_with_##action(                            \
      p4_pd_sess_hdl_t, p4_pd_dev_target_t,                                                 \
      const p4_pd_tarpon_##table##_match_spec_t* match_spec __VA_OPT__(, __VA_ARGS__),      \
      p4_pd_entry_hdl_t* entry_hdl) {                                                       \
    return add(tables_add_entry_##table, build_key(*match_spec), id, data, entry_hdl);      \
  }                                                                                         \
  p4_pd_status_t p4_pd_tarpon_##table##_table_modify_with_##action(                         \
      p4_pd_sess_hdl_t, uint8_t, p4_pd_entry_hdl_t entry_hdl __VA_OPT__(, __VA_ARGS__)) {   \
    return tables_modify_entry_##table(entry_hdl, id, data);                                \
  }                                                                                         \
  p4_pd_status_t p4_pd_tarpon_##table##_set_default_action_##action(                        \
      p4_pd_sess_hdl_t, p4_pd_dev_target_t __VA_OPT__(, __VA_ARGS__), p4_pd_entry_hdl_t*) { \
    return tables_set_default_##table(id, data);                                            \
  }
#define DEFINE_ACTION(table, id, action) DEFINE_ACTION_CALLS(table, id, action, action_data_t{})
#define DEFINE_DATA_ACTION(table, id, action)                             \
  DEFINE_ACTION_CALLS(table, id, action, build_action_spec(*action_spec), \
                      const p4_pd_tarpon_##action##_action_spec_t* action_spec)
TARPON_ACTIONS(DEFINE_ACTION, DEFINE_DATA_ACTION)

// As in p4_pd_tarpon_forward_table_read_packets_counter_miss.
#define DEFINE_COUNTER(table, unit, outcome)                                                  \
  uint64_t p4_pd_tarpon_##table##_table_read_##unit##_counter_##outcome(p4_pd_sess_hdl_t,     \
                                                                        p4_pd_dev_target_t) { \
    return tables_read_##unit##_counter_##outcome##_##table();                                \
  }

// As in p4_pd_tarpon_forward_table_delete and p4_pd_tarpon_forward_get_entry.
#define DEFINE_TABLE(table, ...)                                                                   \
  p4_pd_status_t p4_pd_tarpon_##table##_table_delete(p4_pd_sess_hdl_t, uint8_t,                    \
                                                     p4_pd_entry_hdl_t entry_hdl) {                \
    return tables_delete_entry_##table(entry_hdl);                                                 \
  }                                                                                                \
  p4_pd_status_t p4_pd_tarpon_##table##_get_first_entry_handle(p4_pd_sess_hdl_t,                   \
                                                               p4_pd_dev_target_t, int* index) {   \
    *index = tables_##table##_get_first_entry_handle();                                            \
    return P4_PD_SUCCESS;                                                                          \
  }                                                                                                \
  p4_pd_status_t p4_pd_tarpon_##table##_get_next_entry_handles(                                    \
      p4_pd_sess_hdl_t, uint8_t, p4_pd_entry_hdl_t entry_handle, int n, int* next_entry_handles) { \
    tables_##table##_get_next_entry_handles(entry_handle, slots(next_entry_handles, n));           \
    return P4_PD_SUCCESS;                                                                          \
  }                                                                                                \
  p4_pd_status_t p4_pd_tarpon_##table##_get_entry(p4_pd_sess_hdl_t, uint8_t,                       \
                                                  p4_pd_entry_hdl_t entry_hdl, char* entry_desc,   \
                                                  int max_entry_length) {                          \
    tables_##table##_get_entry_string(entry_hdl, slots(entry_desc, max_entry_length));             \
    return P4_PD_SUCCESS;                                                                          \
  }                                                                                                \
  TARPON_COUNTERS(DEFINE_COUNTER, table)
TARPON_TABLES(DEFINE_TABLE)

p4_pd_status_t p4_pd_tarpon_tables_clean_all(p4_pd_sess_hdl_t, p4_pd_dev_target_t) {
  return tables_clean_all();
}

p4_pd_status_t p4_pd_tarpon_clean_all(p4_pd_sess_hdl_t, p4_pd_dev_target_t) {
  lf_clean_all();
  stateful_clean_all();
  return tables_clean_all();
}

p4_pd_status_t p4_pd_tarpon_set_learning_timeout(p4_pd_sess_hdl_t, uint8_t, int64_t usecs) {
  lf_tarpon_set_learning_timeout(usecs);
  return P4_PD_SUCCESS;
}
