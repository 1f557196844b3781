// The PD API of the packet generator and of recirculation.
//
// A port number is a pipe (its two high bits of nine) and a local port. The calls that take a
// port refuse one above 455; those that take a target refuse a pipe above 3 and an application id
// above 255. A refusal changes nothing.
#pragma once

#include <cstdint>

#include "tsw/pd_static.h"

inline constexpr p4_pd_status_t PKTGEN_SUCCESS = P4_PD_SUCCESS;
inline constexpr p4_pd_status_t PKTGEN_CONFIG_ERR = P4_PD_REFUSED;

// An application of any other type can be configured, but never runs.
enum p4_pd_pktgen_trigger_type_e : uint32_t {
  PD_PKTGEN_TRIGGER_TIMER_ONE_SHOT,
  PD_PKTGEN_TRIGGER_TIMER_PERIODIC,
  PD_PKTGEN_TRIGGER_PORT_DOWN,
  PD_PKTGEN_TRIGGER_RECIRC_PATTERN,
};

// A gap counts twice: in passes of the generator thread, and in nanoseconds slept.
struct p4_pd_pktgen_app_cfg {
  p4_pd_pktgen_trigger_type_e trigger_type = PD_PKTGEN_TRIGGER_TIMER_ONE_SHOT;
  uint16_t batch_count = 0;        // One less than the batches of a run.
  uint16_t packets_per_batch = 0;  // One less than the packets of a batch.
  uint32_t pattern_value = 0;      // For the first four bytes of a recirculated frame.
  uint32_t pattern_mask = 0;       // The bits that are compared.
  uint32_t timer_nanosec = 0;      // Between two runs of a periodic application.
  uint32_t ibg = 0;                // The gap between batches.
  uint32_t ibg_jitter = 0;
  uint32_t ipg = 0;  // The gap between packets.
  uint32_t ipg_jitter = 0;
  uint16_t source_port = 0;
  bool increment_source_port = false;  // By the packet's number within its batch.
  uint16_t pkt_buffer_offset = 0;
  uint16_t length = 0;  // Of the payload, which follows a 6-byte header.
};

// Frames that would leave on a recirculating port re-enter on it instead. Disabling also refuses
// a device above 7.
p4_pd_status_t p4_pd_recirculation_enable(p4_pd_sess_hdl_t shdl, uint32_t dev, uint32_t port);
p4_pd_status_t p4_pd_recirculation_disable(p4_pd_sess_hdl_t shdl, uint32_t dev, uint32_t port);

// For the whole pipe of the port. The generator thread keeps a core busy while any pipe is enabled.
p4_pd_status_t p4_pd_pktgen_enable(p4_pd_sess_hdl_t shdl, uint32_t dev, uint32_t port);
p4_pd_status_t p4_pd_pktgen_disable(p4_pd_sess_hdl_t shdl, uint32_t dev, uint32_t port);

p4_pd_status_t p4_pd_pktgen_enable_recirc_pattern_matching(p4_pd_sess_hdl_t shdl, uint32_t dev,
                                                           uint32_t port);
p4_pd_status_t p4_pd_pktgen_disable_recirc_pattern_matching(p4_pd_sess_hdl_t shdl, uint32_t dev,
                                                            uint32_t port);

// A port that has gone down raises no further trigger until this is called.
p4_pd_status_t p4_pd_pktgen_clear_port_down(p4_pd_sess_hdl_t shdl, uint32_t dev, uint32_t port);

// Turns `*cfg` into the stored form: both counts one higher (in 16 bits), the mask inverted. Also
// refuses a payload that ends beyond the packet buffer, and a new trigger type while enabled.
p4_pd_status_t p4_pd_pktgen_cfg_app(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev, uint32_t app_id,
                                    p4_pd_pktgen_app_cfg* cfg);

// An application that was never configured is not an error.
p4_pd_status_t p4_pd_pktgen_app_enable(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev,
                                       uint32_t app_id);
p4_pd_status_t p4_pd_pktgen_app_disable(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev,
                                        uint32_t app_id);

// Refuses a size of 0, and an offset plus size above 16383.
p4_pd_status_t p4_pd_pktgen_write_pkt_buffer(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev,
                                             uint32_t offset, uint32_t size, const uint8_t* buf);

// 0 when there is no such application.
p4_pd_stat_t p4_pd_pktgen_get_batch_counter(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev,
                                            uint32_t app_id);
p4_pd_stat_t p4_pd_pktgen_get_pkt_counter(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev,
                                          uint32_t app_id);
p4_pd_stat_t p4_pd_pktgen_get_trigger_counter(p4_pd_sess_hdl_t shdl, p4_pd_dev_target_t dev,
                                              uint32_t app_id);
