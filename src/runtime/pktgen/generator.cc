// The generator thread.

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/instance.h"
#include "runtime/pktgen/engine.h"
#include "util/owned.h"
#include "util/thread.h"

namespace {

// Held across a whole start or stop, so that a stop never waits for a thread that a start revives.
std::mutex lifecycle_lock;
auto& g_pg_thread = never_destroyed<std::thread>();

// The turn of one application in a pass. It holds the pipe's mutex, except inside carry_out.
class turn_t {
 public:
  turn_t(pg_gbl_cfg& pipe, const pg_app_t& app)
      : pipe_(pipe), app_(app), guard_(pipe.cfg_mutex), disables_at_start_(disables()) {}

  // False when the application or the pipe was disabled meanwhile. That ends the pause and the
  // turn: only then can another thread have removed the application's triggers.
  bool carry_out(const pg_step_t& step) {
    if (step.ingress_port) {
      const frame_t frame = app_.pkt_buffer;
      guard_.unlock();
      rmt_process_pkt(*step.ingress_port, frame.data(), static_cast<int>(frame.size()));
      guard_.lock();
    }
    const auto was_disabled = [this] { return disables() != disables_at_start_; };
    if (step.pause.count() > 0) pipe_.disabled.wait_for(guard_, step.pause, was_disabled);
    return !was_disabled();
  }

 private:
  uint64_t disables() const { return pipe_.times_disabled + app_.times_disabled; }

  pg_gbl_cfg& pipe_;
  const pg_app_t& app_;
  std::unique_lock<fair_mutex_t> guard_;
  const uint64_t disables_at_start_;
};

void arm_timer(pg_app_t& app) {
  remove_all_triggers(app);
  pg_trigger_t& trigger = setup_trigger(app, 0);
  if (app.cfg.trigger_type == PD_PKTGEN_TRIGGER_TIMER_PERIODIC) trigger.n_count = 0;
  RMT_LOG(VERBOSE, "PktGen:App[%u]:Type[%u]:ARMED\n", app.app_id, app.cfg.trigger_type);
}

// False when the turn is over.
bool serve_trigger(turn_t& turn, unsigned pipe_id, pg_app_t& app, pg_trigger_t& trigger) {
  const p4_pd_pktgen_trigger_type_e type = app.cfg.trigger_type;
  const bool is_periodic = type == PD_PKTGEN_TRIGGER_TIMER_PERIODIC;
  if (!trigger.st_gen) {
    RMT_LOG(VERBOSE, "PktGen:App[%u]:Type:[%u]:Triggered\n", app.app_id, type);
    trigger.st_gen = pg_gen_t{};
  }

  pg_step_t step = gen_packets(pipe_id, app, trigger);
  if (step.run_complete && is_periodic)
    step.pause = std::chrono::nanoseconds(app.cfg.timer_nanosec);
  if (!turn.carry_out(step)) return false;
  if (!step.run_complete) return true;

  const bool is_done = !is_periodic && --trigger.n_count == 0;
  RMT_LOG(VERBOSE, "PktGen:App:[%u]:Trigger ID:[%u]:Triggers Left:[%u]\n", app.app_id,
          trigger.trigger_id, static_cast<unsigned>(trigger.n_count));
  if (is_done) {
    RMT_LOG(VERBOSE, "PktGen:App:[%u]:Type:[%u]:TriggerID:[%u]:Done\n", app.app_id, type,
            trigger.trigger_id);
    remove_trigger(app, trigger);
  }
  return true;
}

void serve_app(unsigned pipe_id, pg_app_t& app) {
  pg_gbl_cfg& pipe = g_pg_gbl_cfg[pipe_id];
  turn_t turn(pipe, app);
  if (!pipe.pgen_en || !app.is_en) return;
  if (app.cfg.trigger_type <= PD_PKTGEN_TRIGGER_TIMER_PERIODIC && !app.status.is_init) {
    arm_timer(app);
  }
  for (util_node* node = util_list_head(app.status.trigger_lst); node;) {
    pg_trigger_t& trigger = *static_cast<pg_trigger_t*>(node->data);
    node = node->next;
    if (!serve_trigger(turn, pipe_id, app, trigger)) return;
  }
}

// The type groups can change whenever the mutex is released, so the pass walks a copy in `apps`.
void process_apps(unsigned pipe_id, std::vector<pg_app_t*>& apps) {
  pg_gbl_cfg& pipe = g_pg_gbl_cfg[pipe_id];
  apps.clear();
  {
    const std::lock_guard guard(pipe.cfg_mutex);
    for (const auto type : {PD_PKTGEN_TRIGGER_TIMER_ONE_SHOT, PD_PKTGEN_TRIGGER_TIMER_PERIODIC,
                            PD_PKTGEN_TRIGGER_PORT_DOWN, PD_PKTGEN_TRIGGER_RECIRC_PATTERN}) {
      for_each_enabled_app(pipe, type, [&](pg_app_t& app) { apps.push_back(&app); });
    }
  }
  for (pg_app_t* const app : apps) serve_app(pipe_id, *app);
}

bool exit_pg() {
  return std::none_of(g_pg_gbl_cfg.begin(), g_pg_gbl_cfg.end(),
                      [](const pg_gbl_cfg& pipe) { return pipe.pgen_en.load(); });
}

// Passes are what gaps are counted in, so there is no pause between them.
void pktgen_thread() {
  name_this_thread("pktgen");
  std::vector<pg_app_t*> apps;
  for (unsigned pipe_id = 0; !exit_pg(); pipe_id = (pipe_id + 1) % PKTGEN_PIPE_COUNT) {
    if (g_pg_gbl_cfg[pipe_id].pgen_en) process_apps(pipe_id, apps);
  }
}

}  // namespace

void pktgen_start(unsigned pipe_id) {
  const std::lock_guard lifecycle_guard(lifecycle_lock);
  g_pg_gbl_cfg[pipe_id].pgen_en = true;
  if (!g_pg_thread.joinable()) g_pg_thread = std::thread(pktgen_thread);
}

void pktgen_stop(unsigned pipe_id) {
  const std::lock_guard lifecycle_guard(lifecycle_lock);
  pg_gbl_cfg& pipe = g_pg_gbl_cfg[pipe_id];
  {
    const std::lock_guard guard(pipe.cfg_mutex);
    pipe.pgen_en = false;
    ++pipe.times_disabled;
    pipe.disabled.notify_all();
  }
  if (exit_pg() && g_pg_thread.joinable()) g_pg_thread.join();
}
