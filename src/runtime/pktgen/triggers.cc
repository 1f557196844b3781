#include <algorithm>

#include "runtime/instance.h"
#include "runtime/pktgen/engine.h"
#include "util/check.h"

namespace {

// A frame of fewer than four bytes gives a smaller number.
uint32_t get_u32(bytes_view_t frame) {
  return load_big_endian(frame.first(std::min(frame.size(), sizeof(uint32_t))));
}

}  // namespace

pg_trigger_t& setup_trigger(pg_app_t& app, uint32_t key) {
  app.status.is_init = true;
  for (util_node* node = util_list_head(app.status.trigger_lst); node; node = node->next) {
    pg_trigger_t& trigger = *static_cast<pg_trigger_t*>(node->data);
    if (trigger.trigger_id == key) {
      ++trigger.n_count;
      return trigger;
    }
  }
  auto* const trigger = new pg_trigger_t{.trigger_id = key, .n_count = 1};
  util_list_insert_tail(app.status.trigger_lst, trigger->trigger_node, trigger);
  return *trigger;
}

void remove_trigger(pg_app_t& app, pg_trigger_t& trigger) {
  util_list_remove_existing(app.status.trigger_lst, trigger.trigger_node);
  delete &trigger;
}

void remove_all_triggers(pg_app_t& app) {
  util_list_foreach(app.status.trigger_lst,
                    [](void* trigger) { delete static_cast<pg_trigger_t*>(trigger); });
  util_list_init(app.status.trigger_lst);
}

void pktgen_port_flap(int port, bool is_up) {
  const unsigned pipe_id = pktgen_get_pipe(port);
  const unsigned local_port = pktgen_get_port(port);
  TSW_CHECK(port >= 0 && pipe_id < PKTGEN_PIPE_COUNT);
  if (is_up) return;

  pg_gbl_cfg& pipe = g_pg_gbl_cfg[pipe_id];
  const std::lock_guard guard(pipe.cfg_mutex);
  if (pipe.g_port_cfg[local_port].port_down.exchange(true)) {
    RMT_LOG(VERBOSE, "PktGen:Port[%u] DOWN:NOT HANDLING\n", local_port);
    return;
  }
  RMT_LOG(TRACE, "PktGen:Port[%u] DOWN:HANDLING\n", local_port);
  for_each_enabled_app(pipe, PD_PKTGEN_TRIGGER_PORT_DOWN, [&](pg_app_t& app) {
    setup_trigger(app, local_port);
    RMT_LOG(VERBOSE, "PktGen:Pipev[%u]:Port[%u]:App[%u]:DOWN Trigger added\n", pipe_id, local_port,
            app.app_id);
  });
}

void pktgen_snoop_recirc(unsigned pipe_id, unsigned local_port, bytes_view_t frame) {
  RMT_LOG(VERBOSE, "PktGen: Rx Recirc:Dev[%u]:Port:[%u]:Len:[%zu]\n", pipe_id, local_port,
          frame.size());
  pg_gbl_cfg& pipe = g_pg_gbl_cfg[pipe_id];
  if (!pipe.g_port_cfg[local_port].recir_snoop_en) return;

  const uint32_t value = get_u32(frame);
  const std::lock_guard guard(pipe.cfg_mutex);
  for_each_enabled_app(pipe, PD_PKTGEN_TRIGGER_RECIRC_PATTERN, [&](pg_app_t& app) {
    const uint32_t ignored = app.cfg.pattern_mask;
    const bool matched = (value | ignored) == (app.cfg.pattern_value | ignored);
    RMT_LOG(VERBOSE, "PktGen:Recirc:Pipe[%u]:Port:[%u]:Len:[%zu]:%s\n", pipe_id, local_port,
            frame.size(), matched ? "MATCHED" : " NOT_MATCHED");
    if (matched) setup_trigger(app, value);
  });
}
