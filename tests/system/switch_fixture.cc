/*
 * Builds the switch's command line, prepares and removes the example network, and makes the frames
 * that the system tests send and expect. Whatever needs the RPC server first opens a plain
 * connection to its port, which waits until something listens there.
 */
#include "system/switch_fixture.h"

words_t tsw(const words_t& arguments, words_t prefix) {
  prefix.emplace_back(TSW_PROGRAM);
  prefix.insert(prefix.end(), arguments.begin(), arguments.end());
  return prefix;
}

rpc_connection_t connect_to_switch(int port) {
  const tcp_t listening(port);
  return {"127.0.0.1", port};
}

void Switch::TearDown() {
  if (has_hosts_) {
    // Deleting one end of a veth pair removes the other, so the even numbers are enough.
    run_shell("for i in 0 2 4 6 8 10 12 14; do ip link del veth$i; done; ip -all netns del");
  }
  run_shell("rm -f /scratch/*.pcap /*.pcap");
}

void Switch::make_hosts() {
  run_shell(TSW_SOURCE_DIR "/examples/network");
  has_hosts_ = true;
}

void Switch::fill_tables() {
  const tcp_t listening(RPC_DEFAULT_PORT);
  run_shell(TSW_CONTROLLER " fill");
}

bool Switch::ping(const std::string& options) {
  const std::string command = "ip netns exec inside ping -n -c 1 -W 1 " + options + " 203.0.113.2";
  return eventually([&] { return child_t({"sh", "-c", command}).wait() == 0; });
}

bytes_t outgoing_frame(uint16_t id) {
  return ipv4_frame_t{.src = ip(10, 0, 0, 2), .dst = ip(203, 0, 113, 2), .id = id}.bytes();
}

bytes_t translated_frame(uint16_t id) {
  // Compared with outgoing_frame, the source address is translated, the MAC addresses are those of
  // the outer link, and the TTL is one hop lower.
  return ipv4_frame_t{.dmac = {2, 0, 0, 0, 2, 2},
                      .smac = {2, 0, 0, 0, 2, 1},
                      .src = ip(198, 51, 100, 1),
                      .dst = ip(203, 0, 113, 2),
                      .ttl = 63,
                      .id = id}
      .bytes();
}
