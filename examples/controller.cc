// A controller for this network, in which the inside host appears outside as 198.51.100.1:
//
//   inside host                      tsw                     outside host
//   10.0.0.2  ----------------  port 1 | port 2  ----------  203.0.113.2
//
//   controller fill        fills the tables of the switch on this machine
//   controller counters    shows how many packets have hit and missed each table

#include <arpa/inet.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "idl/cpp/connection.h"

namespace {

using namespace p4_pd_rpc;

const res_pd_rpc::DevTarget_t DEVICE;
constexpr res_pd_rpc::SessionHandle_t SESSION = 0;  // The switch does not check it.

int32_t ip(const char* text) { return static_cast<int32_t>(ntohl(inet_addr(text))); }

// 02:00:00:00:0P:0H is host H on the link of port P. The switch is host 1.
MacAddr_t mac(char port, char host) { return {2, 0, 0, 0, port, host}; }

void check(int32_t result) {
  if (result < 0) throw std::runtime_error("the switch refused a change");
}

// What comes in on the inside port is from the intranet, and what is bound for none of our own
// addresses goes to the internet.
void classify(tarponClient& tarpon) {
  tarpon_check_packet_from_intranet_match_spec_t inside;
  inside.standard_metadata_ingress_port = 1;
  check(tarpon.check_packet_from_intranet_table_add_with_set_packet_from_intranet(SESSION, DEVICE,
                                                                                  inside));
  check(tarpon.check_packet_from_intranet_set_default_action_set_packet_not_from_intranet(SESSION,
                                                                                          DEVICE));
  for (const char* network : {"10.0.0.0", "198.51.100.0"}) {
    tarpon_check_packet_to_internet_match_spec_t ours;
    ours.ipv4_dstAddr = ip(network);
    ours.ipv4_dstAddr_prefix_length = 24;
    check(tarpon.check_packet_to_internet_table_add_with_set_packet_not_to_internet(SESSION, DEVICE,
                                                                                    ours));
  }
  check(tarpon.check_packet_to_internet_set_default_action_set_packet_to_internet(SESSION, DEVICE));
}

void translate(tarponClient& tarpon, int32_t private_address, int32_t public_address) {
  tarpon_outgoing_src_replacement_match_spec_t from;
  from.ipv4_srcAddr = private_address;
  tarpon_change_packet_source_ip_action_spec_t hide;
  hide.action_new_src_ipv4 = public_address;
  check(tarpon.outgoing_src_replacement_table_add_with_change_packet_source_ip(SESSION, DEVICE,
                                                                               from, hide));

  tarpon_incoming_dst_replacement_match_spec_t to;
  to.ipv4_dstAddr = public_address;
  tarpon_change_packet_dst_ip_action_spec_t reveal;
  reveal.action_new_dst_ipv4 = private_address;
  check(tarpon.incoming_dst_replacement_table_add_with_change_packet_dst_ip(SESSION, DEVICE, to,
                                                                            reveal));
}

// Sends the host's /24 network to the host, out of `port`.
void route(tarponClient& tarpon, int32_t host, char port) {
  tarpon_ipv4_lpm_match_spec_t network;
  network.ipv4_dstAddr = host;
  network.ipv4_dstAddr_prefix_length = 24;
  tarpon_set_nhop_action_spec_t next_hop;
  next_hop.action_nhop_ipv4 = host;
  next_hop.action_port = port;
  check(tarpon.ipv4_lpm_table_add_with_set_nhop(SESSION, DEVICE, network, next_hop));

  tarpon_forward_match_spec_t neighbour;
  neighbour.routing_metadata_nhop_ipv4 = host;
  tarpon_set_dmac_action_spec_t its_address;
  its_address.action_dmac = mac(port, 2);
  check(tarpon.forward_table_add_with_set_dmac(SESSION, DEVICE, neighbour, its_address));

  tarpon_send_frame_match_spec_t egress;
  egress.standard_metadata_egress_port = port;
  tarpon_rewrite_mac_action_spec_t our_address;
  our_address.action_smac = mac(port, 1);
  check(tarpon.send_frame_table_add_with_rewrite_mac(SESSION, DEVICE, egress, our_address));
}

void fill(tarponClient& tarpon) {
  check(tarpon.clean_all(SESSION, DEVICE));
  classify(tarpon);
  translate(tarpon, ip("10.0.0.2"), ip("198.51.100.1"));
  route(tarpon, ip("10.0.0.2"), 1);
  route(tarpon, ip("203.0.113.2"), 2);
  // A packet that no table directs goes to port 0; drop it there.
  check(tarpon.send_frame_set_default_action__drop(SESSION, DEVICE));
}

void show_counters(tarponClient& tarpon) {
  std::printf("%-28s %8s %8s\n", "table", "hits", "misses");
#define SHOW(table)                                                           \
  std::printf("%-28s %8" PRId64 " %8" PRId64 "\n", #table,                    \
              tarpon.table##_table_read_packets_counter_hit(SESSION, DEVICE), \
              tarpon.table##_table_read_packets_counter_miss(SESSION, DEVICE))
  SHOW(check_packet_from_intranet);
  SHOW(check_packet_to_internet);
  SHOW(outgoing_src_replacement);
  SHOW(incoming_dst_replacement);
  SHOW(ipv4_lpm);
  SHOW(forward);
  SHOW(send_frame);
}

}  // namespace

int main(int argc, char** argv) try {
  const std::string command = argc == 2 ? argv[1] : "";
  if (command != "fill" && command != "counters") {
    std::fputs("Usage: controller fill|counters\n", stderr);
    return 2;
  }
  rpc_connection_t connection("127.0.0.1", RPC_DEFAULT_PORT);
  (command == "fill" ? fill : show_counters)(connection.tarpon);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "controller: %s\n", error.what());
  return 1;
}
