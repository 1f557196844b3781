// The PD API of the program `tarpon`: tables, mirroring and the learning timeout. Numbers are in
// host byte order. No call reads its session handle or its device.
#pragma once

#include <array>
#include <cstdint>

#include "tsw/pd_static.h"
#include "tsw/program.h"

using p4_pd_mac_t = std::array<uint8_t, 6>;

struct p4_pd_tarpon_check_packet_from_intranet_match_spec_t {
  uint16_t standard_metadata_ingress_port;
};

struct p4_pd_tarpon_check_packet_to_internet_match_spec_t {
  uint32_t ipv4_dstAddr;
  uint16_t ipv4_dstAddr_prefix_length;
};

struct p4_pd_tarpon_outgoing_src_replacement_match_spec_t {
  uint32_t ipv4_srcAddr;
};

struct p4_pd_tarpon_incoming_dst_replacement_match_spec_t {
  uint32_t ipv4_dstAddr;
};

struct p4_pd_tarpon_ipv4_lpm_match_spec_t {
  uint32_t ipv4_dstAddr;
  uint16_t ipv4_dstAddr_prefix_length;
};

struct p4_pd_tarpon_forward_match_spec_t {
  uint32_t routing_metadata_nhop_ipv4;
};

struct p4_pd_tarpon_send_frame_match_spec_t {
  uint16_t standard_metadata_egress_port;
};

struct p4_pd_tarpon_change_packet_dst_ip_action_spec_t {
  uint32_t action_new_dst_ipv4;
};

struct p4_pd_tarpon_set_nhop_action_spec_t {
  uint32_t action_nhop_ipv4;
  uint16_t action_port;
};

struct p4_pd_tarpon_set_dmac_action_spec_t {
  p4_pd_mac_t action_dmac;
};

struct p4_pd_tarpon_change_packet_source_ip_action_spec_t {
  uint32_t action_new_src_ipv4;
};

struct p4_pd_tarpon_rewrite_mac_action_spec_t {
  p4_pd_mac_t action_smac;
};

// Per action, as in p4_pd_tarpon_ipv4_lpm_table_add_with_set_nhop:
//   add          writes the lowest free handle. A full table or a prefix length above 32 gives
//                P4_PD_REFUSED and a handle of all ones. Keys may repeat: an exact table then
//                matches the oldest entry, a longest-prefix table the newest and never the others.
//   modify       all ones when the handle is not in use.
//   set default  sets what a miss does; never writes `entry_hdl`.
#define P4_PD_DECLARE_ACTION_CALLS(table, action, ...)                                 \
  p4_pd_status_t p4_pd_tarpon_##table##_table_add_with_##action(                       \
      p4_pd_sess_hdl_t sess_hdl, p4_pd_dev_target_t dev_tgt,                           \
      const p4_pd_tarpon_##table##_match_spec_t* match_spec __VA_OPT__(, __VA_ARGS__), \
      p4_pd_entry_hdl_t* entry_hdl);                                                   \
  p4_pd_status_t p4_pd_tarpon_##table##_table_modify_with_##action(                    \
      p4_pd_sess_hdl_t sess_hdl, uint8_t dev_id,                                       \
      p4_pd_entry_hdl_t entry_hdl __VA_OPT__(, __VA_ARGS__));                          \
  p4_pd_status_t p4_pd_tarpon_##table##_set_default_action_##action(                   \
      p4_pd_sess_hdl_t sess_hdl, p4_pd_dev_target_t dev_tgt __VA_OPT__(, __VA_ARGS__), \
      p4_pd_entry_hdl_t* entry_hdl);
#define P4_PD_DECLARE_ACTION(table, id, action) P4_PD_DECLARE_ACTION_CALLS(table, action)
#define P4_PD_DECLARE_DATA_ACTION(table, id, action) \
  P4_PD_DECLARE_ACTION_CALLS(table, action,          \
                             const p4_pd_tarpon_##action##_action_spec_t* action_spec)
TARPON_ACTIONS(P4_PD_DECLARE_ACTION, P4_PD_DECLARE_DATA_ACTION)

// Per table, as in p4_pd_tarpon_forward_table_delete:
//   delete        P4_PD_REFUSED when the handle is not in use.
//   first handle  -1 when the table is empty.
//   next handles  fills `n` slots with the handles above `entry_handle`, then with -1.
//   get entry     the entry as text, empty when the handle is not in use. The buffer must have
//                 room for it: P4_PD_ENTRY_TEXT_SIZE always does.
//   counters      as in p4_pd_tarpon_forward_table_read_bytes_counter_hit; never reset.
inline constexpr int P4_PD_ENTRY_TEXT_SIZE = 4096;

#define P4_PD_DECLARE_COUNTER(table, unit, outcome)                      \
  uint64_t p4_pd_tarpon_##table##_table_read_##unit##_counter_##outcome( \
      p4_pd_sess_hdl_t sess_hdl, p4_pd_dev_target_t dev_tgt);
#define P4_PD_DECLARE_TABLE(table, ...)                                                          \
  p4_pd_status_t p4_pd_tarpon_##table##_table_delete(p4_pd_sess_hdl_t sess_hdl, uint8_t dev_id,  \
                                                     p4_pd_entry_hdl_t entry_hdl);               \
  p4_pd_status_t p4_pd_tarpon_##table##_get_first_entry_handle(                                  \
      p4_pd_sess_hdl_t sess_hdl, p4_pd_dev_target_t dev_tgt, int* index);                        \
  p4_pd_status_t p4_pd_tarpon_##table##_get_next_entry_handles(                                  \
      p4_pd_sess_hdl_t sess_hdl, uint8_t dev_id, p4_pd_entry_hdl_t entry_handle, int n,          \
      int* next_entry_handles);                                                                  \
  p4_pd_status_t p4_pd_tarpon_##table##_get_entry(p4_pd_sess_hdl_t sess_hdl, uint8_t dev_id,     \
                                                  p4_pd_entry_hdl_t entry_hdl, char* entry_desc, \
                                                  int max_entry_length);                         \
  TARPON_COUNTERS(P4_PD_DECLARE_COUNTER, table)
TARPON_TABLES(P4_PD_DECLARE_TABLE)

// Removes every entry and default action. Counters and mirroring mappings stay.
p4_pd_status_t p4_pd_tarpon_tables_clean_all(p4_pd_sess_hdl_t sess_hdl, p4_pd_dev_target_t dev_tgt);

// The same, and resets the learning filter with its timeout.
p4_pd_status_t p4_pd_tarpon_clean_all(p4_pd_sess_hdl_t sess_hdl, p4_pd_dev_target_t dev_tgt);

// Less than a millisecond counts as one.
p4_pd_status_t p4_pd_tarpon_set_learning_timeout(p4_pd_sess_hdl_t sess_hdl, uint8_t dev_id,
                                                 int64_t usecs);

// Sends the clones of a mirror id to a port, in place of the one it had. Returns 0.
int p4_pd_tarpon_mirroring_mapping_add(p4_pd_mirror_id_t mirror_id, uint16_t egress_port);

// 1 when the id has no mapping.
int p4_pd_tarpon_mirroring_mapping_delete(p4_pd_mirror_id_t mirror_id);

// -1 when the low 16 bits of the id have no mapping.
int p4_pd_tarpon_mirroring_mapping_get_egress_port(int mirror_id);

// A session is its mapping: only the mirror id and the egress port count.
int p4_pd_tarpon_mirror_session_create(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev_tgt,
                                       p4_pd_mirror_type_e type, p4_pd_direction_t dir,
                                       p4_pd_mirror_id_t mirror_id, uint16_t egress_port,
                                       uint16_t max_pkt_len, uint8_t cos, bool c2c,
                                       uint16_t extract_len, uint32_t timeout_usec,
                                       const uint32_t* int_hdr, uint8_t int_hdr_len);
int p4_pd_tarpon_mirror_session_update(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev_tgt,
                                       p4_pd_mirror_type_e type, p4_pd_direction_t dir,
                                       p4_pd_mirror_id_t mirror_id, uint16_t egress_port,
                                       uint16_t max_pkt_len, uint8_t cos, bool c2c,
                                       uint16_t extract_len, uint32_t timeout_usec,
                                       const uint32_t* int_hdr, uint8_t int_hdr_len, bool enable);
int p4_pd_tarpon_mirror_session_delete(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev_tgt,
                                       p4_pd_mirror_id_t mirror_id);

// The eight mirror ids from `offset` on (65528 at first) can have a coalescing session.
int p4_pd_tarpon_mirroring_set_coalescing_sessions_offset(uint16_t offset);

// Gathers digests of the id's egress clones behind `header` and a sequence number, and sends them
// as one packet on reaching `min_pkt_size` bytes or after `timeout` seconds. Returns 1 for an id
// without a session or above 65535, for a negative length, and for a header above 16 bytes or a
// size above 1500.
int p4_pd_tarpon_mirroring_add_coalescing_session(int mirror_id, int egress_port,
                                                  const uint8_t* header, int8_t header_length,
                                                  int16_t min_pkt_size, int8_t timeout);
