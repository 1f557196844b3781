// The base of the PD API, which is the same for every P4 program: its types, sessions and device
// ports. Only p4_pd_client_cleanup checks a session handle.
#pragma once

#include <cstdint>

using p4_pd_status_t = uint32_t;
using p4_pd_sess_hdl_t = uint32_t;
using p4_pd_entry_hdl_t = uint32_t;
using p4_pd_mirror_id_t = uint16_t;
using p4_pd_stat_t = uint64_t;

inline constexpr p4_pd_status_t P4_PD_SUCCESS = 0;
inline constexpr p4_pd_status_t P4_PD_REFUSED = 1;
inline constexpr p4_pd_status_t P4_PD_FAILURE = 20;

struct p4_pd_dev_target_t {
  int32_t device_id;
  uint16_t dev_pipe_id;
};

enum p4_pd_meter_type_t { PD_METER_TYPE_COLOR_AWARE, PD_METER_TYPE_COLOR_UNAWARE };

struct p4_pd_packets_meter_spec_t {
  uint32_t cir_pps;
  uint32_t cburst_pkts;
  uint32_t pir_pps;
  uint32_t pburst_pkts;
  p4_pd_meter_type_t meter_type;
};

struct p4_pd_bytes_meter_spec_t {
  uint32_t cir_kbps;
  uint32_t cburst_kbits;
  uint32_t pir_kbps;
  uint32_t pburst_kbits;
  p4_pd_meter_type_t meter_type;
};

enum p4_pd_mirror_type_e { PD_MIRROR_TYPE_NORM, PD_MIRROR_TYPE_COAL, PD_MIRROR_TYPE_MAX };
enum p4_pd_direction_t { PD_DIR_NONE, PD_DIR_INGRESS, PD_DIR_EGRESS, PD_DIR_BOTH };

// Both close every session; neither is needed before the other calls.
p4_pd_status_t p4_pd_init();
void p4_pd_cleanup();

// Opens the session with the lowest free handle.
p4_pd_status_t p4_pd_client_init(p4_pd_sess_hdl_t* sess_hdl, uint32_t max_txn_size);

// P4_PD_REFUSED when the session is not open.
p4_pd_status_t p4_pd_client_cleanup(p4_pd_sess_hdl_t sess_hdl);

// Transactions are accepted and do nothing: every change takes effect at once.
p4_pd_status_t p4_pd_begin_txn(p4_pd_sess_hdl_t shdl, bool isAtomic, bool isHighPri);
p4_pd_status_t p4_pd_verify_txn(p4_pd_sess_hdl_t shdl);
p4_pd_status_t p4_pd_abort_txn(p4_pd_sess_hdl_t shdl);
p4_pd_status_t p4_pd_commit_txn(p4_pd_sess_hdl_t shdl, bool hwSynchronous, bool* sendRsp);
p4_pd_status_t p4_pd_complete_operations(p4_pd_sess_hdl_t shdl);

uint16_t p4_pd_dev_port_to_pipe_id(uint16_t dev_port_id);

// Non-zero freezes the meters' clock at 0.
int32_t p4_pd_set_meter_time(p4_pd_sess_hdl_t shdl, int32_t meter_time_disable);

// Only `port_id` counts, and only for bookkeeping. P4_PD_FAILURE when the port is already in that
// state or above 3648, or when there is no port monitor.
p4_pd_status_t p4_pd_devport_mgr_add_port(uint32_t dev_id, uint32_t port_id, uint32_t port_width,
                                          bool autoneg_enable, uint32_t port_speeds,
                                          uint32_t port_fec_types, uint32_t tx_pause,
                                          uint32_t rx_pause);
p4_pd_status_t p4_pd_devport_mgr_remove_port(uint32_t dev_id, uint32_t port_id);
