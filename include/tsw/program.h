// The tables and actions of the P4 program `tarpon`. Every name that exists once per table or per
// action, in the table layer, the PD API and the RPC handler, is expanded from this list.
//
//   TABLE(table, match kind, key field, capacity, what is applied after either action)
//   ACTION(table, action id, action)        an action without parameters
//   DATA_ACTION(table, action id, action)   an action with an action specification
#pragma once

// clang-format off
#define TARPON_PROGRAM(TABLE, ACTION, DATA_ACTION)                                                 \
  TABLE(check_packet_from_intranet, EXACT, standard_metadata_ingress_port, 32,                     \
        tables_apply_check_packet_to_internet)                                                     \
    ACTION(check_packet_from_intranet, 0, set_packet_from_intranet)                                \
    ACTION(check_packet_from_intranet, 1, set_packet_not_from_intranet)                            \
  TABLE(check_packet_to_internet, LPM, ipv4_dstAddr, 32, tables_apply__condition_0)                \
    ACTION(check_packet_to_internet, 0, set_packet_not_to_internet)                                \
    ACTION(check_packet_to_internet, 1, set_packet_to_internet)                                    \
  TABLE(outgoing_src_replacement, EXACT, ipv4_srcAddr, 1024, tables_apply_ipv4_lpm)                \
    DATA_ACTION(outgoing_src_replacement, 0, change_packet_source_ip)                              \
    ACTION(outgoing_src_replacement, 1, _drop)                                                     \
  TABLE(incoming_dst_replacement, EXACT, ipv4_dstAddr, 1024, tables_apply_ipv4_lpm)                \
    DATA_ACTION(incoming_dst_replacement, 0, change_packet_dst_ip)                                 \
    ACTION(incoming_dst_replacement, 1, _drop)                                                     \
  TABLE(ipv4_lpm, LPM, ipv4_dstAddr, 1024, tables_apply_forward)                                   \
    DATA_ACTION(ipv4_lpm, 0, set_nhop)                                                             \
    ACTION(ipv4_lpm, 1, _drop)                                                                     \
  TABLE(forward, EXACT, routing_metadata_nhop_ipv4, 512, nullptr)                                  \
    DATA_ACTION(forward, 0, set_dmac)                                                              \
    ACTION(forward, 1, _drop)                                                                      \
  TABLE(send_frame, EXACT, standard_metadata_egress_port, 256, nullptr)                            \
    DATA_ACTION(send_frame, 0, rewrite_mac)                                                        \
    ACTION(send_frame, 1, _drop)
// clang-format on

#define TARPON_SKIP(...)
#define TARPON_TABLES(TABLE) TARPON_PROGRAM(TABLE, TARPON_SKIP, TARPON_SKIP)
#define TARPON_ACTIONS(ACTION, DATA_ACTION) TARPON_PROGRAM(TARPON_SKIP, ACTION, DATA_ACTION)

// The four counters of a table: COUNTER(table, unit, outcome).
#define TARPON_COUNTERS(COUNTER, table) \
  COUNTER(table, bytes, hit)            \
  COUNTER(table, bytes, miss)           \
  COUNTER(table, packets, hit)          \
  COUNTER(table, packets, miss)
