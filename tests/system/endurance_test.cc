// Everything at once. It is the sanitizer builds that make the most of this.

#include <future>

#include "system/switch_fixture.h"

namespace {

using namespace std::chrono_literals;
using res_pd_rpc::P4LogLevel_t;
using res_pd_rpc::PktGenTriggerType_t;
using Endurance = Switch;

constexpr auto DURATION = 5s;
constexpr int LOOP_PORT = 7;

// Repeats `round` for DURATION on a thread of its own, but at least a few times.
template <typename Round>
std::future<void> keep_doing(Round round) {
  // The explicit launch policy forces a thread; the default one could defer the rounds until get.
  // The future also carries out whatever a round throws.
  return std::async(std::launch::async, [round]() mutable {
    const auto end = std::chrono::steady_clock::now() + DURATION;
    for (int i = 0; i < 4 || std::chrono::steady_clock::now() < end; ++i) round(i);
  });
}

template <typename Round>
std::future<void> keep_calling(Round round) {
  // The capture connects on the calling thread, before the new one starts, so each activity has
  // its own connection.
  return keep_doing([round, rpc = connect_to_switch()](int i) mutable { round(rpc, i); });
}

std::future<void> keep_sending(const std::string& interface) {
  // The closure is copied on its way to the thread, and the shared pointer lets the copies use one
  // wire.
  return keep_doing([wire = std::make_shared<wire_t>(interface)](int i) {
    bytes_t frame = outgoing_frame(0);
    // Byte 33 is the last of the IPv4 destination: 14 bytes of Ethernet, then bytes 16 to 19 of
    // the IP header. Round 258 sends to 203.0.113.2.
    frame[33] = i;
    // Lengths run from 14, a bare Ethernet header, to 93, so many frames end inside their headers.
    frame.resize(14 + i % 80);
    wire->send(frame);
    if (i % 16 == 0) std::this_thread::sleep_for(1ms);
  });
}

void change_tables(rpc_connection_t& rpc, int i) {
  p4_pd_rpc::tarpon_ipv4_lpm_match_spec_t prefix;
  prefix.ipv4_dstAddr = ip(203, 0, 113, i % 256);
  prefix.ipv4_dstAddr_prefix_length = i % 33;
  p4_pd_rpc::tarpon_set_nhop_action_spec_t hop;
  hop.action_port = i % 3 == 0 ? LOOP_PORT : i % 8;
  const int32_t added = rpc.tarpon.ipv4_lpm_table_add_with_set_nhop(0, {}, prefix, hop);
  // The example controller must always find room.
  if (added > 500) rpc.tarpon.ipv4_lpm_table_delete(0, 0, added);
  rpc.tarpon.ipv4_lpm_set_default_action_set_nhop(0, {}, hop);
  // Handles 0 to 6 go whoever added them, so the threads and the controller can remove entries
  // from under one another.
  rpc.tarpon.ipv4_lpm_table_delete(0, 0, i % 7);
  std::string text;
  rpc.tarpon.ipv4_lpm_get_entry(text, 0, 0, i % 5, false);
  rpc.tarpon.forward_table_read_bytes_counter_miss(0, {});
  rpc.tarpon.mirroring_mapping_add(i, i);
  // Round 150 deletes the id that round 50 added. The first 100 rounds pass negative ids.
  rpc.tarpon.mirroring_mapping_delete(i - 100);
}

void drive_generator(rpc_connection_t& rpc, int i) {
  res_pd_rpc::PktGenAppCfg_t cfg;
  // The moduli 4, 3, 9 and 5 make the same configuration return only after 180 rounds.
  cfg.trigger_type = static_cast<PktGenTriggerType_t::type>(i % 4);
  cfg.timer = 200'000;
  cfg.pkt_count = i % 3;
  cfg.pattern_key = 0x02000000;
  cfg.pattern_msk = 0xff000000;
  cfg.src_port = i % 9;
  cfg.length = 54 + i % 5;
  rpc.conn_mgr.pktgen_app_disable(0, {}, i % 5);
  rpc.conn_mgr.pktgen_cfg_app(0, {}, i % 5, cfg);
  rpc.conn_mgr.pktgen_app_enable(0, {}, i % 5);
  rpc.conn_mgr.pktgen_clear_port_down(0, 0, 3);
  rpc.conn_mgr.pktgen_enable_recirc_pattern_matching(0, 0, LOOP_PORT);
  // The pause is brief: the two calls below switch both on again in the same round.
  if (i % 16 == 15) {
    rpc.conn_mgr.pktgen_disable(0, 0, 0);
    rpc.conn_mgr.recirculation_disable(0, 0, LOOP_PORT);
  }
  rpc.conn_mgr.pktgen_enable(0, 0, 0);
  rpc.conn_mgr.recirculation_enable(0, 0, LOOP_PORT);
}

TEST_F(Endurance, AfterEverythingAtOnceAFrameIsStillRouted) {
  make_pairs();
  // The shell gets the program's path as $0. With exec the program replaces the shell, so the
  // signal at the end reaches the switch itself.
  child_t process(tsw({}, {"sh", "-c", "exec \"$0\" >/dev/null"}));
  fill_tables();
  ASSERT_TRUE(eventually([] { return !read_file("kelp.kelp-port07.pcap").empty(); }));

  std::future<void> activities[] = {
      keep_sending("veth3"),
      keep_sending("veth5"),
      keep_sending("veth7"),
      keep_calling(change_tables),
      keep_calling(change_tables),
      keep_calling(drive_generator),
      keep_calling([](rpc_connection_t& rpc, int i) {
        rpc.conn_mgr.rmt_log_level_set(i % 4 == 0 ? P4LogLevel_t::P4_LOG_LEVEL_TRACE
                                                  : P4LogLevel_t::P4_LOG_LEVEL_NONE);
        fill_tables();
      }),
      keep_doing([](int) {
        // Down comes first, so that each round leaves the link up.
        for (const bool up : {false, true}) set_link("veth6", up);
      }),
  };
  // Here get waits for the thread and rethrows its exception, which fails the test.
  for (std::future<void>& activity : activities) activity.get();

  rpc_connection_t rpc = connect_to_switch();
  EXPECT_GT(rpc.conn_mgr.pktgen_get_pkt_counter(0, {}, 1), 0);
  EXPECT_GT(rpc.tarpon.ipv4_lpm_table_read_packets_counter_hit(0, {}), 0);
  // The background load stops and the tables are filled again, so that the probe does not depend
  // on the last random change.
  rpc.conn_mgr.pktgen_disable(0, 0, 0);
  rpc.conn_mgr.recirculation_disable(0, 0, LOOP_PORT);
  rpc.conn_mgr.rmt_log_level_set(P4LogLevel_t::P4_LOG_LEVEL_NONE);
  fill_tables();

  // The port's ring may still be full of earlier frames, so the probe is repeated.
  wire_t inside("veth3"), outside("veth5");
  EXPECT_TRUE(eventually([&] {
    inside.send(outgoing_frame(1));
    // Other frames are skipped until the expected one comes or nothing arrives for 10 ms; then the
    // probe is sent again.
    while (const std::optional<bytes_t> frame = outside.receive(10ms)) {
      if (frame == translated_frame(1)) return true;
    }
    return false;
  }));
  process.signal(SIGTERM);
  EXPECT_EQ(process.wait(), -SIGTERM);
}

}  // namespace
