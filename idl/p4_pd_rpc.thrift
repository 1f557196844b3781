// The service of the P4 program tarpon: its tables, mirroring and the learning timeout.

include "res.thrift"

namespace cpp p4_pd_rpc
namespace py p4_pd_rpc

// An entry's index in its table.
typedef i32 EntryHandle_t

// The first six bytes are the address. With fewer, the method changes nothing and returns -1.
typedef binary MacAddr_t

// Keys. An IPv4 address is the number whose most significant byte is its first: 10.0.0.1 is
// 0x0a000001, and an address from 128.0.0.0 on is negative.

struct tarpon_check_packet_from_intranet_match_spec_t {
  1: required i16 standard_metadata_ingress_port
}

struct tarpon_check_packet_to_internet_match_spec_t {
  1: required i32 ipv4_dstAddr
  2: required i16 ipv4_dstAddr_prefix_length
}

struct tarpon_outgoing_src_replacement_match_spec_t {
  1: required i32 ipv4_srcAddr
}

struct tarpon_incoming_dst_replacement_match_spec_t {
  1: required i32 ipv4_dstAddr
}

struct tarpon_ipv4_lpm_match_spec_t {
  1: required i32 ipv4_dstAddr
  2: required i16 ipv4_dstAddr_prefix_length
}

struct tarpon_forward_match_spec_t {
  1: required i32 routing_metadata_nhop_ipv4
}

struct tarpon_send_frame_match_spec_t {
  1: required i16 standard_metadata_egress_port
}

// The parameters of the actions that have any.

struct tarpon_change_packet_dst_ip_action_spec_t {
  1: required i32 action_new_dst_ipv4
}

struct tarpon_set_nhop_action_spec_t {
  1: required i32 action_nhop_ipv4
  2: required i16 action_port  // Modulo 512; 511 drops the packet.
}

struct tarpon_set_dmac_action_spec_t {
  1: required MacAddr_t action_dmac
}

struct tarpon_change_packet_source_ip_action_spec_t {
  1: required i32 action_new_src_ipv4
}

struct tarpon_rewrite_mac_action_spec_t {
  1: required MacAddr_t action_smac
}

// For programs with counters and meters of their own; no method of tarpon takes them.

struct tarpon_counter_value_t {
  1: required i64 packets
  2: required i64 bytes
}

struct tarpon_packets_meter_spec_t {
  1: required i32 cir_pps
  2: required i32 cburst_pkts
  3: required i32 pir_pps
  4: required i32 pburst_pkts
  5: required bool color_aware
}

struct tarpon_bytes_meter_spec_t {
  1: required i32 cir_kbps
  2: required i32 cburst_kbits
  3: required i32 pir_kbps
  4: required i32 pburst_kbits
  5: required bool color_aware
}

struct tarpon_counter_flags_t {
  1: required bool read_hw_sync
}

service tarpon {
  // Adding returns the entry's handle, which is the lowest free one, or -1 when the table is full
  // or the prefix length is not 0 to 32. Keys may repeat: an exact table then matches the oldest
  // entry, and a longest-prefix table the newest and never again the others.

  EntryHandle_t check_packet_from_intranet_table_add_with_set_packet_from_intranet(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_check_packet_from_intranet_match_spec_t match_spec)
  EntryHandle_t check_packet_from_intranet_table_add_with_set_packet_not_from_intranet(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_check_packet_from_intranet_match_spec_t match_spec)
  EntryHandle_t check_packet_to_internet_table_add_with_set_packet_not_to_internet(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_check_packet_to_internet_match_spec_t match_spec)
  EntryHandle_t check_packet_to_internet_table_add_with_set_packet_to_internet(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_check_packet_to_internet_match_spec_t match_spec)
  EntryHandle_t outgoing_src_replacement_table_add_with_change_packet_source_ip(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_outgoing_src_replacement_match_spec_t match_spec,
      4: tarpon_change_packet_source_ip_action_spec_t action_spec)
  EntryHandle_t outgoing_src_replacement_table_add_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_outgoing_src_replacement_match_spec_t match_spec)
  EntryHandle_t incoming_dst_replacement_table_add_with_change_packet_dst_ip(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_incoming_dst_replacement_match_spec_t match_spec,
      4: tarpon_change_packet_dst_ip_action_spec_t action_spec)
  EntryHandle_t incoming_dst_replacement_table_add_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_incoming_dst_replacement_match_spec_t match_spec)
  EntryHandle_t ipv4_lpm_table_add_with_set_nhop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_ipv4_lpm_match_spec_t match_spec, 4: tarpon_set_nhop_action_spec_t action_spec)
  EntryHandle_t ipv4_lpm_table_add_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_ipv4_lpm_match_spec_t match_spec)
  EntryHandle_t forward_table_add_with_set_dmac(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_forward_match_spec_t match_spec, 4: tarpon_set_dmac_action_spec_t action_spec)
  EntryHandle_t forward_table_add_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_forward_match_spec_t match_spec)
  EntryHandle_t send_frame_table_add_with_rewrite_mac(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_send_frame_match_spec_t match_spec, 4: tarpon_rewrite_mac_action_spec_t action_spec)
  EntryHandle_t send_frame_table_add_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_send_frame_match_spec_t match_spec)

  // Modifying gives an entry another action and returns 0, or -1 when the handle is not in use.

  i32 check_packet_from_intranet_table_modify_with_set_packet_from_intranet(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 check_packet_from_intranet_table_modify_with_set_packet_not_from_intranet(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 check_packet_to_internet_table_modify_with_set_packet_not_to_internet(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 check_packet_to_internet_table_modify_with_set_packet_to_internet(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 outgoing_src_replacement_table_modify_with_change_packet_source_ip(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry,
      4: tarpon_change_packet_source_ip_action_spec_t action_spec)
  i32 outgoing_src_replacement_table_modify_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 incoming_dst_replacement_table_modify_with_change_packet_dst_ip(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry,
      4: tarpon_change_packet_dst_ip_action_spec_t action_spec)
  i32 incoming_dst_replacement_table_modify_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 ipv4_lpm_table_modify_with_set_nhop(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry,
      4: tarpon_set_nhop_action_spec_t action_spec)
  i32 ipv4_lpm_table_modify_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 forward_table_modify_with_set_dmac(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry,
      4: tarpon_set_dmac_action_spec_t action_spec)
  i32 forward_table_modify_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 send_frame_table_modify_with_rewrite_mac(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry,
      4: tarpon_rewrite_mac_action_spec_t action_spec)
  i32 send_frame_table_modify_with__drop(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)

  // Deleting returns 0, or 1 when the handle is not in use.

  i32 check_packet_from_intranet_table_delete(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 check_packet_to_internet_table_delete(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 outgoing_src_replacement_table_delete(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 incoming_dst_replacement_table_delete(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 ipv4_lpm_table_delete(1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 forward_table_delete(1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)
  i32 send_frame_table_delete(1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry)

  // Reading back. The first handle is -1 when the table is empty. The next handles are at most n of
  // those above entry_hdl, in ascending order; a negative n gets an exception. An entry is
  // described as text, which is empty when the handle is not in use; read_from_hw is ignored.

  i32 check_packet_from_intranet_get_first_entry_handle(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  list<i32> check_packet_from_intranet_get_next_entry_handles(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl, 4: i32 n)
  binary check_packet_from_intranet_get_entry(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl,
      4: bool read_from_hw)
  i32 check_packet_to_internet_get_first_entry_handle(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  list<i32> check_packet_to_internet_get_next_entry_handles(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl, 4: i32 n)
  binary check_packet_to_internet_get_entry(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl,
      4: bool read_from_hw)
  i32 outgoing_src_replacement_get_first_entry_handle(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  list<i32> outgoing_src_replacement_get_next_entry_handles(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl, 4: i32 n)
  binary outgoing_src_replacement_get_entry(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl,
      4: bool read_from_hw)
  i32 incoming_dst_replacement_get_first_entry_handle(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  list<i32> incoming_dst_replacement_get_next_entry_handles(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl, 4: i32 n)
  binary incoming_dst_replacement_get_entry(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl,
      4: bool read_from_hw)
  i32 ipv4_lpm_get_first_entry_handle(1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  list<i32> ipv4_lpm_get_next_entry_handles(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl, 4: i32 n)
  binary ipv4_lpm_get_entry(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl,
      4: bool read_from_hw)
  i32 forward_get_first_entry_handle(1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  list<i32> forward_get_next_entry_handles(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl, 4: i32 n)
  binary forward_get_entry(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl,
      4: bool read_from_hw)
  i32 send_frame_get_first_entry_handle(1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  list<i32> send_frame_get_next_entry_handles(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl, 4: i32 n)
  binary send_frame_get_entry(
      1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: EntryHandle_t entry_hdl,
      4: bool read_from_hw)

  // The default action runs on a miss; without one, a miss skips the tables that follow. The result
  // is 0, and is not a handle.

  EntryHandle_t check_packet_from_intranet_set_default_action_set_packet_from_intranet(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  EntryHandle_t check_packet_from_intranet_set_default_action_set_packet_not_from_intranet(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  EntryHandle_t check_packet_to_internet_set_default_action_set_packet_not_to_internet(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  EntryHandle_t check_packet_to_internet_set_default_action_set_packet_to_internet(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  EntryHandle_t outgoing_src_replacement_set_default_action_change_packet_source_ip(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_change_packet_source_ip_action_spec_t action_spec)
  EntryHandle_t outgoing_src_replacement_set_default_action__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  EntryHandle_t incoming_dst_replacement_set_default_action_change_packet_dst_ip(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_change_packet_dst_ip_action_spec_t action_spec)
  EntryHandle_t incoming_dst_replacement_set_default_action__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  EntryHandle_t ipv4_lpm_set_default_action_set_nhop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_set_nhop_action_spec_t action_spec)
  EntryHandle_t ipv4_lpm_set_default_action__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  EntryHandle_t forward_set_default_action_set_dmac(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_set_dmac_action_spec_t action_spec)
  EntryHandle_t forward_set_default_action__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  EntryHandle_t send_frame_set_default_action_rewrite_mac(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt,
      3: tarpon_rewrite_mac_action_spec_t action_spec)
  EntryHandle_t send_frame_set_default_action__drop(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)

  // Both remove every entry and default action and return 0; clean_all also resets the learning
  // timeout. Counters and mirroring mappings stay.

  i32 clean_all(1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i32 tables_clean_all(1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)

  // The bytes and packets that have hit or missed each table since the switch started.

  i64 check_packet_from_intranet_table_read_bytes_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 check_packet_from_intranet_table_read_bytes_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 check_packet_to_internet_table_read_bytes_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 check_packet_to_internet_table_read_bytes_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 outgoing_src_replacement_table_read_bytes_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 outgoing_src_replacement_table_read_bytes_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 incoming_dst_replacement_table_read_bytes_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 incoming_dst_replacement_table_read_bytes_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 ipv4_lpm_table_read_bytes_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 ipv4_lpm_table_read_bytes_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 forward_table_read_bytes_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 forward_table_read_bytes_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 send_frame_table_read_bytes_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 send_frame_table_read_bytes_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 check_packet_from_intranet_table_read_packets_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 check_packet_from_intranet_table_read_packets_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 check_packet_to_internet_table_read_packets_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 check_packet_to_internet_table_read_packets_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 outgoing_src_replacement_table_read_packets_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 outgoing_src_replacement_table_read_packets_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 incoming_dst_replacement_table_read_packets_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 incoming_dst_replacement_table_read_packets_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 ipv4_lpm_table_read_packets_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 ipv4_lpm_table_read_packets_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 forward_table_read_packets_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 forward_table_read_packets_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 send_frame_table_read_packets_counter_hit(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)
  i64 send_frame_table_read_packets_counter_miss(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt)

  // The port to which the clones of a mirror id go; only the low 16 bits of each count. Adding
  // returns 0. Without a mapping, deleting returns 1 and getting returns -1.

  i32 mirroring_mapping_add(1: i32 mirror_id, 2: i32 egress_port)
  i32 mirroring_mapping_delete(1: i32 mirror_id)
  i32 mirroring_mapping_get_egress_port(1: i32 mirror_id)

  // Despite its name, msecs is in microseconds. Less than 1000 counts as 1000.

  void set_learning_timeout(1: res.SessionHandle_t sess_hdl, 2: i8 dev_id, 3: i32 msecs)
}
