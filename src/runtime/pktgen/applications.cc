#include "runtime/instance.h"
#include "runtime/pktgen/engine.h"
#include "runtime/pktgen/port_monitor.h"
#include "util/check.h"
#include "util/owned.h"

std::array<pg_gbl_cfg, PKTGEN_PIPE_COUNT>& g_pg_gbl_cfg =
    never_destroyed<std::array<pg_gbl_cfg, PKTGEN_PIPE_COUNT>>();

namespace {

int pg_appid_cmp(const void* app_id, const void* app) {
  return *static_cast<const uint8_t*>(app_id) != static_cast<const pg_app_t*>(app)->app_id;
}

pg_app_t* find_app(const pg_gbl_cfg& pipe, uint8_t app_id) {
  return static_cast<pg_app_t*>(
      util_hashlin_search(pipe.g_appid_hash, pg_appid_cmp, &app_id, util_inthash_u32(app_id)));
}

void join_type_group(pg_gbl_cfg& pipe, pg_app_t& app, p4_pd_pktgen_trigger_type_e type) {
  util_hashlin_insert(pipe.g_type_hash, app.type_hash_node, &app, util_inthash_u32(type));
}

pg_app_t* create_app(pg_gbl_cfg& pipe, uint8_t app_id, p4_pd_pktgen_trigger_type_e type) {
  auto* const app = new pg_app_t;
  app->app_id = app_id;
  util_list_insert_tail(pipe.g_app_lst, app->app_lst_node, app);
  util_hashlin_insert(pipe.g_appid_hash, app->app_hash_node, app, util_inthash_u32(app_id));
  join_type_group(pipe, *app, type);
  return app;
}

void destroy_app(void* object) {
  const std::unique_ptr<pg_app_t> app(static_cast<pg_app_t*>(object));
  remove_all_triggers(*app);
}

// The pipes stay usable afterwards: the egress threads, which ask about them, never stop.
void reset_pipes() {
  for (pg_gbl_cfg& pipe : g_pg_gbl_cfg) {
    const std::lock_guard guard(pipe.cfg_mutex);
    TSW_CHECK(!pipe.pgen_en);
    for (pg_port_cfg& port : pipe.g_port_cfg) {
      port.recir_en = port.recir_snoop_en = port.port_down = false;
    }
    pipe.pgen_buf = {};
    util_list_foreach(pipe.g_app_lst, destroy_app);
    util_list_init(pipe.g_app_lst);
    for (util_hashlin* table : {&pipe.g_type_hash, &pipe.g_appid_hash}) {
      util_hashlin_done(*table);
      util_hashlin_init(*table);
    }
  }
}

}  // namespace

void pktgen_init() {
  reset_pipes();
  portmgr_register_cb(pktgen_port_flap);
}

void pktgen_cleanup() { reset_pipes(); }

p4_pd_status_t pktgen_app_cfg(unsigned pipe_id, uint8_t app_id, const p4_pd_pktgen_app_cfg& cfg) {
  if (size_t{cfg.pkt_buffer_offset} + cfg.length > PKTGEN_BUFFER_SIZE) return PKTGEN_CONFIG_ERR;

  pg_gbl_cfg& pipe = g_pg_gbl_cfg[pipe_id];
  const std::lock_guard guard(pipe.cfg_mutex);
  pg_app_t* app = find_app(pipe, app_id);
  if (!app) {
    app = create_app(pipe, app_id, cfg.trigger_type);
  } else if (app->cfg.trigger_type != cfg.trigger_type) {
    if (app->is_en) return PKTGEN_CONFIG_ERR;
    remove_all_triggers(*app);
    app->status.is_init = false;
    util_hashlin_remove_existing(pipe.g_type_hash, app->type_hash_node);
    join_type_group(pipe, *app, cfg.trigger_type);
  }
  app->cfg = cfg;
  app->pkt_buffer.assign(PKTGEN_HEADER_SIZE + cfg.length, 0);
  // A batch that is under way will not load the payload again.
  load_payload(pipe, *app);
  return PKTGEN_SUCCESS;
}

p4_pd_status_t pktgen_app_arm(unsigned pipe_id, uint8_t app_id, bool en) {
  pg_gbl_cfg& pipe = g_pg_gbl_cfg[pipe_id];
  const std::lock_guard guard(pipe.cfg_mutex);
  pg_app_t* const app = find_app(pipe, app_id);
  if (!app) {
    RMT_LOG(TRACE, "PktGen:EN_FAILURE:NOT_CONFIGURED:Pipe[%u]:App[%u]\n", pipe_id, app_id);
    return PKTGEN_SUCCESS;
  }
  app->is_en = en;
  if (!en) {
    app->status.is_init = false;
    ++app->times_disabled;
    pipe.disabled.notify_all();
  }
  return PKTGEN_SUCCESS;
}

std::optional<pg_counter_t> pktgen_get_stats(unsigned pipe_id, uint8_t app_id) {
  pg_gbl_cfg& pipe = g_pg_gbl_cfg[pipe_id];
  const std::lock_guard guard(pipe.cfg_mutex);
  const pg_app_t* const app = find_app(pipe, app_id);
  return app ? std::optional(app->counters) : std::nullopt;
}
