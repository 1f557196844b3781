#include "daemon/ports.h"

#include <algorithm>
#include <cstdio>

#include "daemon/startup_check.h"

netio_port_mgr_t* port_mgr = nullptr;

namespace {

constexpr int VETH_PORT_COUNT = 8;
constexpr size_t BYTES_SHOWN = 16;
constexpr size_t BYTES_PER_GROUP = 4;

std::optional<std::string> capture_file(const options_t& options, const char* folder, int port) {
  if (!options.dump_pcap) return std::nullopt;
  return folder + ("kelp." + options.datapath_name) + (port < 10 ? "-port0" : "-port") +
         std::to_string(port) + ".pcap";
}

int add_port(const options_t& options, const std::string& iface, uint16_t port_num) {
  std::fprintf(stderr, "switch is adding port %s as %u\n", iface.c_str(), port_num);
  return netio_port_interface_add(port_mgr, iface, port_num, capture_file(options, "/", port_num));
}

}  // namespace

void attach_veth_ports(const options_t& options) {
  for (int n_veth = 0; n_veth < VETH_PORT_COUNT; ++n_veth) {
    const std::string veth_name = "veth" + std::to_string(2 * n_veth);
    const std::optional<std::string> pcap_filename = capture_file(options, "", n_veth);
    CHECK_STARTUP(netio_port_interface_add(port_mgr, veth_name, n_veth, pcap_filename));
  }
}

void attach_named_ports(const options_t& options,
                        const std::function<void(const std::string&, uint16_t)>& attached) {
  uint16_t port_num = 0;
  for (const std::string& iface : options.interfaces) {
    ++port_num;
    std::printf("Adding interface %s (port %d)\n", iface.c_str(), port_num);
    if (add_port(options, iface, port_num) < 0) {
      std::printf("Failed to add interface %s\n", iface.c_str());
      process_exit(PROCESS_FAILURE);
    }
    attached(iface, port_num);
  }
}

int del_port(int port_num) {
  std::fprintf(stderr, "switch is deleting port %d\n", port_num);
  return netio_port_interface_remove(port_mgr, port_num);
}

void packet_handler(int port_num, bytes_view_t frame) {
  constexpr char DIGITS[] = "0123456789abcdef";
  char first_bytes[3 * BYTES_SHOWN];
  char* end = first_bytes;
  for (size_t i = 0; i < std::min(frame.size(), BYTES_SHOWN); ++i) {
    if (i > 0 && i % BYTES_PER_GROUP == 0) *end++ = ' ';
    *end++ = DIGITS[frame[i] >> 4];
    *end++ = DIGITS[frame[i] & 0xf];
  }
  *end = '\0';
  const int length = static_cast<int>(frame.size());
  std::printf("Packet in on port %d length %d; first bytes:\n%s\n", port_num, length, first_bytes);
  std::printf("rmt proc returns %d\n", rmt_process_pkt(port_num, frame.data(), length));
}

void transmit_wrapper(p4_port_t egress, const uint8_t* pkt, int len) {
  if (netio_port_send(port_mgr, egress, {pkt, static_cast<size_t>(len)}) < 0) {
    std::puts("Error sending packet");
  }
}
