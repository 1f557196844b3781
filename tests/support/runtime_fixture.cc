/*
 * Drives one runtime per process and collects what it produces in shared state: log lines in a
 * string under `log_lock`, transmitted frames in a static inbox. SetUp registers the callbacks
 * that fill both, and tests inject frames and take the results out. Since the runtime outlives
 * each test, TearDown stops the packet generators, puts actions back and drains the inbox last, to
 * keep frames from reaching the next test.
 */
#include "support/runtime_fixture.h"

#include <cstdarg>

#include "netio/port.h"
#include "runtime/pktgen/pktgen.h"

namespace {

std::mutex log_lock;
auto& log_text = never_destroyed<std::string>();

int collect_log(const char* format, ...) {
  char line[8192];
  va_list args;
  va_start(args, format);
  // Formatted before the lock is taken. Lines that do not fit are cut, but the returned length is
  // that of the full text.
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  const std::lock_guard guard(log_lock);
  log_text += line;
  return length;
}

// Leaves the displaced action in `action`, so a second call with the same variable undoes the
// first.
void swap_first_action(table_t& table, ActionFn& action) {
  const std::lock_guard guard(table.lock);
  std::swap(table.actions[0], action);
}

}  // namespace

void RuntimeFixture::SetUp() {
  static std::once_flag started;
  // The runtime is initialised by the first test only; the steps below are repeated for each.
  std::call_once(started, rmt_init);
  rmt_logger_set(collect_log);
  rmt_log_level_set(P4_LOG_LEVEL_VERBOSE);
  // The callback captures nothing, which is why the inbox is static. The frame is copied before
  // the callback returns.
  rmt_transmit_register([](p4_port_t port, const uint8_t* frame, int length) {
    transmitted().put({port, bytes_t(frame, frame + length)});
  });
  // Drops what was logged before the test body starts.
  take_log();
}

void RuntimeFixture::TearDown() {
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
  // Must come before drain: a shut inbox would hold back the markers that drain waits for.
  transmitted().shut(false);
  for (unsigned pipe = 0; pipe < PKTGEN_PIPE_COUNT; ++pipe) {
    p4_pd_pktgen_disable(0, 0, pipe * PKTGEN_PORTS_PER_PIPE);
  }
  pktgen_cleanup();
  p4_pd_tarpon_clean_all(0, DEVICE);
  for (auto& [table, action] : replaced_actions_) swap_first_action(*table, action);
  drain();
}

inbox_t<port_frame_t>& RuntimeFixture::transmitted() {
  static auto& inbox = never_destroyed<inbox_t<port_frame_t>>();
  return inbox;
}

void RuntimeFixture::inject(int port, const bytes_t& frame) {
  // A refused frame fails the test but does not end it.
  EXPECT_EQ(rmt_process_pkt(port, frame.data(), static_cast<int>(frame.size())), 0);
}

port_frame_t RuntimeFixture::route(int port, const bytes_t& frame) {
  inject(port, frame);
  // Takes the oldest frame, so the inbox must be empty beforehand for this to be the answer to
  // `frame`. If the frame is dropped, take throws after PATIENCE.
  return transmitted().take();
}

std::string RuntimeFixture::take_log() {
  const std::lock_guard guard(log_lock);
  return std::exchange(log_text, {});
}

bool RuntimeFixture::eventually_logs(const std::string& text) {
  return eventually([&] {
    const std::lock_guard guard(log_lock);
    // Only looks, so take_log still returns the text afterwards.
    return log_text.find(text) != std::string::npos;
  });
}

// One marker follows the frames of each ingress pipeline.
std::deque<port_frame_t> RuntimeFixture::drain() {
  const bytes_t marker = hex("e0f0e0f0e0");
  for (int port = 0; port < 8; ++port) inject(port, marker);
  std::deque<port_frame_t> frames;
  // With three frames outstanding, this takes eleven items and returns three. A marker that gets
  // lost makes take throw, and a test frame equal to the marker would end the loop early.
  for (int markers = 0; markers < 8;) {
    port_frame_t frame = transmitted().take();
    if (frame.bytes == marker) {
      ++markers;
    } else {
      frames.push_back(std::move(frame));
    }
  }
  return frames;
}

void RuntimeFixture::supply_action(rmt_table_t table, ActionFn action) {
  swap_first_action(tables_array[table], action);
  // After the swap `action` is the table's former one, kept for TearDown to put back.
  replaced_actions_.emplace_back(&tables_array[table], action);
  table_set_default(tables_array[table], 0, {});
}

// Sets defaults only, which apply to frames that match no entry; entries added by a test still
// take precedence.
void RuntimeFixture::route_everything_to(uint16_t port) {
  const p4_pd_tarpon_set_nhop_action_spec_t next_hop{0, port};
  p4_pd_tarpon_ipv4_lpm_set_default_action_set_nhop(0, DEVICE, &next_hop, nullptr);
  p4_pd_tarpon_check_packet_to_internet_set_default_action_set_packet_to_internet(0, DEVICE,
                                                                                  nullptr);
  p4_pd_tarpon_check_packet_from_intranet_set_default_action_set_packet_not_from_intranet(0, DEVICE,
                                                                                          nullptr);
}

void MonitoredRuntimeFixture::SetUp() {
  netio_port_mgr_t* port_mgr = g_port_mgr;
  if (!port_mgr) {
    // On failure ASSERT_EQ returns from SetUp, so the runtime is not started without a port
    // manager.
    ASSERT_EQ(netio_port_create_mgr(&port_mgr), 0);
  }
  RuntimeFixture::SetUp();
}
