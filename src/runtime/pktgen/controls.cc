// The calls of tsw/pg.h: every value from a controller is checked here or in pktgen_app_cfg.

#include <algorithm>

#include "runtime/pktgen/engine.h"

namespace {

constexpr uint32_t MAX_PORT = 455;
constexpr uint32_t MAX_DEVICE = 7;
constexpr uint64_t MAX_WRITE_END = PKTGEN_BUFFER_SIZE - 1;  // The last byte cannot be written.

p4_pd_status_t set_port_flag(uint32_t port, std::atomic<bool> pg_port_cfg::*flag, bool value) {
  if (port > MAX_PORT) return PKTGEN_CONFIG_ERR;
  g_pg_gbl_cfg[pktgen_get_pipe(port)].g_port_cfg[pktgen_get_port(port)].*flag = value;
  return PKTGEN_SUCCESS;
}

p4_pd_status_t switch_pipe(uint32_t port, void (*start_or_stop)(unsigned pipe_id)) {
  if (port > MAX_PORT) return PKTGEN_CONFIG_ERR;
  start_or_stop(pktgen_get_pipe(port));
  return PKTGEN_SUCCESS;
}

bool can_exist(p4_pd_dev_target_t dev, uint32_t app_id) {
  return dev.dev_pipe_id < PKTGEN_PIPE_COUNT && app_id <= UINT8_MAX;
}

pg_counter_t counters_of(p4_pd_dev_target_t dev, uint32_t app_id) {
  if (!can_exist(dev, app_id)) return {};
  return pktgen_get_stats(dev.dev_pipe_id, app_id).value_or(pg_counter_t{});
}

}  // namespace

bool pktgen_is_recirc_en(unsigned pipe_id, unsigned local_port) {
  return pipe_id < PKTGEN_PIPE_COUNT && g_pg_gbl_cfg[pipe_id].g_port_cfg[local_port].recir_en;
}

p4_pd_status_t p4_pd_recirculation_enable(p4_pd_sess_hdl_t, uint32_t, uint32_t port) {
  return set_port_flag(port, &pg_port_cfg::recir_en, true);
}

p4_pd_status_t p4_pd_recirculation_disable(p4_pd_sess_hdl_t, uint32_t dev, uint32_t port) {
  if (dev > MAX_DEVICE) return PKTGEN_CONFIG_ERR;
  return set_port_flag(port, &pg_port_cfg::recir_en, false);
}

p4_pd_status_t p4_pd_pktgen_enable(p4_pd_sess_hdl_t, uint32_t, uint32_t port) {
  return switch_pipe(port, pktgen_start);
}

p4_pd_status_t p4_pd_pktgen_disable(p4_pd_sess_hdl_t, uint32_t, uint32_t port) {
  return switch_pipe(port, pktgen_stop);
}

p4_pd_status_t p4_pd_pktgen_enable_recirc_pattern_matching(p4_pd_sess_hdl_t, uint32_t,
                                                           uint32_t port) {
  return set_port_flag(port, &pg_port_cfg::recir_snoop_en, true);
}

p4_pd_status_t p4_pd_pktgen_disable_recirc_pattern_matching(p4_pd_sess_hdl_t, uint32_t,
                                                            uint32_t port) {
  return set_port_flag(port, &pg_port_cfg::recir_snoop_en, false);
}

p4_pd_status_t p4_pd_pktgen_clear_port_down(p4_pd_sess_hdl_t, uint32_t, uint32_t port) {
  return set_port_flag(port, &pg_port_cfg::port_down, false);
}

p4_pd_status_t p4_pd_pktgen_cfg_app(p4_pd_sess_hdl_t, p4_pd_dev_target_t dev, uint32_t app_id,
                                    p4_pd_pktgen_app_cfg* cfg) {
  if (!can_exist(dev, app_id)) return PKTGEN_CONFIG_ERR;
  ++cfg->batch_count;
  ++cfg->packets_per_batch;
  cfg->pattern_mask = ~cfg->pattern_mask;
  return pktgen_app_cfg(dev.dev_pipe_id, app_id, *cfg);
}

p4_pd_status_t p4_pd_pktgen_app_enable(p4_pd_sess_hdl_t, p4_pd_dev_target_t dev, uint32_t app_id) {
  return can_exist(dev, app_id) ? pktgen_app_arm(dev.dev_pipe_id, app_id, true) : PKTGEN_CONFIG_ERR;
}

p4_pd_status_t p4_pd_pktgen_app_disable(p4_pd_sess_hdl_t, p4_pd_dev_target_t dev, uint32_t app_id) {
  return can_exist(dev, app_id) ? pktgen_app_arm(dev.dev_pipe_id, app_id, false)
                                : PKTGEN_CONFIG_ERR;
}

p4_pd_status_t p4_pd_pktgen_write_pkt_buffer(p4_pd_sess_hdl_t, p4_pd_dev_target_t dev,
                                             uint32_t offset, uint32_t size, const uint8_t* buf) {
  if (dev.dev_pipe_id >= PKTGEN_PIPE_COUNT || size == 0 ||
      uint64_t{offset} + size > MAX_WRITE_END) {
    return PKTGEN_CONFIG_ERR;
  }
  pg_gbl_cfg& pipe = g_pg_gbl_cfg[dev.dev_pipe_id];
  const std::lock_guard guard(pipe.cfg_mutex);
  std::copy_n(buf, size, pipe.pgen_buf.begin() + offset);
  return PKTGEN_SUCCESS;
}

p4_pd_stat_t p4_pd_pktgen_get_batch_counter(p4_pd_sess_hdl_t, p4_pd_dev_target_t dev,
                                            uint32_t app_id) {
  return counters_of(dev, app_id).batch_cnt;
}

p4_pd_stat_t p4_pd_pktgen_get_pkt_counter(p4_pd_sess_hdl_t, p4_pd_dev_target_t dev,
                                          uint32_t app_id) {
  return counters_of(dev, app_id).pkt_cnt;
}

p4_pd_stat_t p4_pd_pktgen_get_trigger_counter(p4_pd_sess_hdl_t, p4_pd_dev_target_t dev,
                                              uint32_t app_id) {
  return counters_of(dev, app_id).trigger_cnt;
}
