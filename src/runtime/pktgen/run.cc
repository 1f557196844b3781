// One step of a trigger's run. A batch ends when its packets are all sent and its gap has elapsed,
// whichever comes last; the run is complete when the last batch leaves both clocks stopped.

#include <algorithm>
#include <cstdlib>

#include "runtime/instance.h"
#include "runtime/pktgen/engine.h"

namespace {

constexpr int64_t CLOCK_STOPPED = -1;
constexpr int PORT_COUNT = PKTGEN_PIPE_COUNT * PKTGEN_PORTS_PER_PIPE;

struct run_t {
  unsigned pipe_id;
  pg_app_t& app;
  const p4_pd_pktgen_app_cfg& cfg;
  uint32_t trigger_id;
  pg_gen_t& gen;
  pg_step_t step;
};

void nsleep(run_t& run, uint32_t nanoseconds) {
  run.step.pause += std::chrono::nanoseconds(nanoseconds);
}

// Counts a step towards a random extra below `jitter`; true once it has been waited out.
bool jitter_elapsed(uint32_t jitter, uint32_t& extra, uint32_t& steps) {
  if (steps == 0) extra = static_cast<uint32_t>(random()) % jitter;
  if (steps >= extra) return true;
  ++steps;
  return false;
}

// Bytes 1 to 3 of the header.
uint32_t header_tag(const run_t& run) {
  switch (run.cfg.trigger_type) {
    case PD_PKTGEN_TRIGGER_PORT_DOWN:
      return run.trigger_id;
    case PD_PKTGEN_TRIGGER_RECIRC_PATTERN:
      return (run.trigger_id & 0xff0000) | ((run.trigger_id + run.gen.curr_batch) & 0xffff);
    default:
      return run.gen.curr_batch;
  }
}

void generate_packet(run_t& run) {
  const std::span header = std::span(run.app.pkt_buffer).first(PKTGEN_HEADER_SIZE);
  header[0] = static_cast<uint8_t>(run.app.app_id << 2 | run.pipe_id);
  store_big_endian(header.subspan(1, 3), header_tag(run));
  store_big_endian(header.subspan(4), run.gen.curr_pkt);

  uint16_t port = run.cfg.source_port;
  if (run.cfg.increment_source_port) port += run.gen.curr_pkt;
  if (port >= PORT_COUNT) port -= PORT_COUNT;
  RMT_LOG(TRACE,
          "PktGen:GENERATING:Pipe:[%u]:App[%u]:Type:[%u]:batch[%u]/[%u]:pkt:[%u]/[%u]:"
          "ingress_port:[%u]\n",
          run.pipe_id, run.app.app_id, run.cfg.trigger_type, run.gen.curr_batch,
          run.cfg.batch_count, run.gen.curr_pkt, run.cfg.packets_per_batch, port);
  run.step.ingress_port = port;
}

// Sleeps what the pauses between the batch's packets have left of its gap.
void ibg_sleep(run_t& run) {
  const uint32_t gap = run.cfg.ibg + run.gen.cfg_batch_jitter;
  const uint32_t spent = run.cfg.ipg * run.cfg.packets_per_batch + run.gen.cum_pkt_jitter;
  if (gap > spent) nsleep(run, gap - spent);
}

void reset_vals(pg_gen_t& gen) { gen = {.curr_batch = gen.curr_batch}; }

// Ends a batch; true when another has begun.
bool next_batch(run_t& run) {
  ++run.app.counters.batch_cnt;
  if (++run.gen.curr_batch >= run.cfg.batch_count) return false;
  ibg_sleep(run);
  reset_vals(run.gen);
  return true;
}

void new_pkt(run_t& run) {
  pg_gen_t& gen = run.gen;
  generate_packet(run);
  ++run.app.counters.pkt_cnt;
  gen.jitter_pkt_clks = 0;
  if (++gen.curr_pkt < run.cfg.packets_per_batch) {
    nsleep(run, run.cfg.ipg + gen.cfg_pkt_jitter);
    gen.curr_pkt_clk = 0;
  } else if (gen.curr_batch_clk != CLOCK_STOPPED || !next_batch(run)) {
    gen.curr_pkt_clk = CLOCK_STOPPED;
  }
}

void new_batch(run_t& run) {
  if (run.gen.curr_pkt_clk != CLOCK_STOPPED || !next_batch(run)) {
    run.gen.curr_batch_clk = CLOCK_STOPPED;
  }
}

void tick_packet_clock(run_t& run) {
  pg_gen_t& gen = run.gen;
  if (gen.curr_pkt_clk == CLOCK_STOPPED) return;
  if (gen.curr_pkt_clk < run.cfg.ipg) {
    ++gen.curr_pkt_clk;
  } else if (run.cfg.ipg_jitter == 0) {
    new_pkt(run);
  } else if (jitter_elapsed(run.cfg.ipg_jitter, gen.cfg_pkt_jitter, gen.jitter_pkt_clks)) {
    gen.cum_pkt_jitter += gen.cfg_pkt_jitter;
    new_pkt(run);
  }
}

void tick_batch_clock(run_t& run) {
  pg_gen_t& gen = run.gen;
  if (gen.curr_batch_clk == CLOCK_STOPPED) return;
  if (gen.curr_batch_clk < run.cfg.ibg) {
    ++gen.curr_batch_clk;
  } else if (gen.curr_pkt_clk != CLOCK_STOPPED || run.cfg.ibg_jitter == 0 ||
             jitter_elapsed(run.cfg.ibg_jitter, gen.cfg_batch_jitter, gen.jitter_batch_clks)) {
    new_batch(run);
  }
}

}  // namespace

void load_payload(const pg_gbl_cfg& pipe, pg_app_t& app) {
  std::copy_n(pipe.pgen_buf.begin() + app.cfg.pkt_buffer_offset, app.cfg.length,
              app.pkt_buffer.begin() + PKTGEN_HEADER_SIZE);
}

pg_step_t gen_packets(unsigned pipe_id, pg_app_t& app, pg_trigger_t& trigger) {
  pg_gen_t& gen = *trigger.st_gen;
  run_t run{pipe_id, app, app.cfg, trigger.trigger_id, gen, {}};
  if (gen.curr_pkt_clk == 0 && gen.curr_batch_clk == 0) {
    ++app.counters.trigger_cnt;
    load_payload(g_pg_gbl_cfg[pipe_id], app);
  }
  if (gen.curr_pkt_clk == CLOCK_STOPPED && gen.curr_batch_clk == CLOCK_STOPPED) {
    gen = {};  // A further run starts afresh.
    run.step.run_complete = true;
  } else {
    tick_packet_clock(run);
    tick_batch_clock(run);
  }
  return run.step;
}
