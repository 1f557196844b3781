// The inside of the packet generator. An application belongs to a pipe; a trigger makes it produce
// runs, each a number of batches of frames; one thread takes every pending trigger one step
// further in each pass over the pipes.
//
// RPC threads configure, the port monitor and the egress threads add triggers, and the generator
// thread serves them, all under the pipe's mutex. Nobody holds it while sleeping or waiting for a
// FIFO.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>

#include "runtime/packet.h"
#include "runtime/pktgen/pktgen.h"
#include "tsw/pg.h"
#include "util/hash.h"
#include "util/hashlin.h"
#include "util/locks.h"

inline constexpr size_t PKTGEN_BUFFER_SIZE = 16384;
inline constexpr size_t PKTGEN_HEADER_SIZE = 6;

// Where a trigger stands within its run. The clocks count steps.
struct pg_gen_t {
  int64_t curr_pkt_clk = 0;    // Since the last packet; stopped once the batch's are all sent.
  int64_t curr_batch_clk = 0;  // Since the batch began; stopped once its gap has elapsed.
  uint16_t curr_pkt = 0;
  uint16_t curr_batch = 0;
  uint32_t cfg_pkt_jitter = 0;   // The random extra before the next packet,
  uint32_t cum_pkt_jitter = 0;   // the sum of this batch's,
  uint32_t jitter_pkt_clks = 0;  // and the steps counted towards it.
  uint32_t cfg_batch_jitter = 0;
  uint32_t jitter_batch_clks = 0;
};

struct pg_trigger_t {
  util_node trigger_node = {};
  std::optional<pg_gen_t> st_gen = {};  // None until the trigger is first served.
  uint32_t trigger_id = 0;              // The local port or the matched value; 0 for a timer.
  uint64_t n_count = 0;                 // Runs still to make; a periodic timer does not count.
};

struct pg_app_status_t {
  bool is_init = false;             // A timer application has been given its trigger.
  util_list trigger_lst = nullptr;  // Owns the triggers.
};

struct pg_counter_t {
  p4_pd_stat_t batch_cnt = 0;
  p4_pd_stat_t pkt_cnt = 0;
  p4_pd_stat_t trigger_cnt = 0;
};

struct pg_app_t {
  util_node type_hash_node;
  util_node app_hash_node;
  util_node app_lst_node;
  uint8_t app_id = 0;
  bool is_en = false;
  uint64_t times_disabled = 0;
  pg_app_status_t status;
  pg_counter_t counters;
  p4_pd_pktgen_app_cfg cfg;  // In stored form.
  frame_t pkt_buffer;        // The header, then the payload.
};

struct pg_port_cfg {
  std::atomic<bool> recir_en = false;
  std::atomic<bool> recir_snoop_en = false;
  std::atomic<bool> port_down = false;  // Has raised its trigger, and will not again until cleared.
};

struct pg_gbl_cfg {
  // There from the start, so that egress can read them without a lock.
  std::array<pg_port_cfg, PKTGEN_PORTS_PER_PIPE> g_port_cfg;

  // Fair, because the generator thread asks for it again as soon as it lets go.
  fair_mutex_t cfg_mutex;
  std::condition_variable_any disabled;  // The pipe, or one of its applications, has been.
  std::atomic<bool> pgen_en = false;     // May be read without the mutex.
  uint64_t times_disabled = 0;
  std::array<uint8_t, PKTGEN_BUFFER_SIZE> pgen_buf{};
  util_hashlin g_type_hash;
  util_hashlin g_appid_hash;
  util_list g_app_lst = nullptr;  // Owns the applications, which live until pktgen_cleanup.
};

extern std::array<pg_gbl_cfg, PKTGEN_PIPE_COUNT>& g_pg_gbl_cfg;

// applications.cc. The pipe must exist.

// `cfg` is in stored form.
p4_pd_status_t pktgen_app_cfg(unsigned pipe_id, uint8_t app_id, const p4_pd_pktgen_app_cfg& cfg);
p4_pd_status_t pktgen_app_arm(unsigned pipe_id, uint8_t app_id, bool en);
std::optional<pg_counter_t> pktgen_get_stats(unsigned pipe_id, uint8_t app_id);

// generator.cc. The thread exists exactly while a pipe is enabled.

void pktgen_start(unsigned pipe_id);
void pktgen_stop(unsigned pipe_id);

// The caller of everything below holds the pipe's mutex.

// Zero when the application has this trigger type. Several types can share a bucket.
inline int pg_type_cmp(p4_pd_pktgen_trigger_type_e type, const pg_app_t& app) {
  return app.cfg.trigger_type != type;
}

template <typename Visit>
void for_each_enabled_app(const pg_gbl_cfg& pipe, p4_pd_pktgen_trigger_type_e type, Visit visit) {
  for (util_node* node = util_hashlin_bucket(pipe.g_type_hash, util_inthash_u32(type)); node;
       node = node->next) {
    pg_app_t& app = *static_cast<pg_app_t*>(node->data);
    if (pg_type_cmp(type, app) == 0 && app.is_en) visit(app);
  }
}

// triggers.cc

// Adds a run to the trigger with this key, which is created if need be, and marks `app` armed.
pg_trigger_t& setup_trigger(pg_app_t& app, uint32_t key);
void remove_trigger(pg_app_t& app, pg_trigger_t& trigger);
void remove_all_triggers(pg_app_t& app);

// run.cc

// What a step leaves for its caller to do, in this order, once it has let go of the mutex.
struct pg_step_t {
  std::optional<int> ingress_port;  // Inject the application's pkt_buffer on it.
  std::chrono::nanoseconds pause{0};
  bool run_complete = false;
};

pg_step_t gen_packets(unsigned pipe_id, pg_app_t& app, pg_trigger_t& trigger);

// Copies the application's payload from the pipe's packet buffer.
void load_payload(const pg_gbl_cfg& pipe, pg_app_t& app);
