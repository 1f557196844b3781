// What the benchmark does over RPC, after the example controller has set up the route.
//
// Usage: tables level N    sets the log level
//        tables full       fills every table to its capacity
//        tables time       fills ipv4_lpm, prints the milliseconds that took, and undoes it

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "idl/cpp/connection.h"
#include "tsw/program.h"

namespace {

using namespace p4_pd_rpc;

// Scattered /32 prefixes take the most memory. None of the keys is one that the load uses.
template <typename Match, typename Key, typename Add>
std::vector<EntryHandle_t> fill(tarponClient& tarpon, Key Match::*key, Add add) {
  std::mt19937 random(1);
  std::vector<EntryHandle_t> handles;
  while (true) {
    Match match;
    match.*key = static_cast<Key>(random() | 0x100);
    if constexpr (requires { match.ipv4_dstAddr_prefix_length; }) {
      match.ipv4_dstAddr_prefix_length = 32;
    }
    const EntryHandle_t handle = (tarpon.*add)(0, {}, match);
    if (handle < 0) return handles;
    handles.push_back(handle);
  }
}

// As in fill_ipv4_lpm.
#define DEFINE_FILL(table, key_field, action)                      \
  auto fill_##table(tarponClient& tarpon) {                        \
    return fill(tarpon, &tarpon_##table##_match_spec_t::key_field, \
                &tarponClient::table##_table_add_with_##action);   \
  }
DEFINE_FILL(check_packet_from_intranet, standard_metadata_ingress_port, set_packet_from_intranet)
DEFINE_FILL(check_packet_to_internet, ipv4_dstAddr, set_packet_to_internet)
DEFINE_FILL(outgoing_src_replacement, ipv4_srcAddr, _drop)
DEFINE_FILL(incoming_dst_replacement, ipv4_dstAddr, _drop)
DEFINE_FILL(ipv4_lpm, ipv4_dstAddr, _drop)
DEFINE_FILL(forward, routing_metadata_nhop_ipv4, _drop)
DEFINE_FILL(send_frame, standard_metadata_egress_port, _drop)

void time_ipv4_lpm(tarponClient& tarpon) {
  const auto start = std::chrono::steady_clock::now();
  const std::vector<EntryHandle_t> handles = fill_ipv4_lpm(tarpon);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("%.1f\n", took.count());
  for (const EntryHandle_t handle : handles) tarpon.ipv4_lpm_table_delete(0, 0, handle);
}

}  // namespace

int main(int argc, char** argv) try {
  const std::string command = argc > 1 ? argv[1] : "";
  rpc_connection_t rpc("127.0.0.1", RPC_DEFAULT_PORT);
  if (command == "level" && argc == 3) {
    rpc.conn_mgr.rmt_log_level_set(static_cast<res_pd_rpc::P4LogLevel_t::type>(std::stoi(argv[2])));
  } else if (command == "full") {
#define FILL(table, ...) fill_##table(rpc.tarpon);
    TARPON_TABLES(FILL)
  } else if (command == "time") {
    time_ipv4_lpm(rpc.tarpon);
  } else {
    return 2;
  }
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "tables: %s\n", error.what());
  return 1;
}
