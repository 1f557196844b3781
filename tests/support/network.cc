/*
 * Gives tests real interfaces and raw frames. Links and veth pairs are handled by shell commands
 * whose failure becomes an exception, while a wire talks to the kernel directly through a packet
 * socket bound to one interface. Reading a capture yields the same byte vectors that a wire sends
 * and receives, so the two can be compared.
 */
#include "support/network.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

void run_shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string read_file(const std::string& path) {
  std::ostringstream text;
  // A missing or empty file gives an empty string, which lets callers poll a file that has yet to
  // be written.
  text << std::ifstream(path).rdbuf();
  return text.str();
}

std::vector<bytes_t> read_capture(const std::string& path) {
  char error[PCAP_ERRBUF_SIZE];
  const owned<pcap_t, pcap_close> file(pcap_open_offline(path.c_str(), error));
  if (!file) throw std::runtime_error(error);
  std::vector<bytes_t> frames;
  while (true) {
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    const int result = pcap_next_ex(file.get(), &header, &bytes);
    // For a file, this result means that the end was reached.
    if (result == PCAP_ERROR_BREAK) return frames;
    if (result != 1) throw std::runtime_error(pcap_geterr(file.get()));
    // Frames are returned whole or not at all: a record captured with a snap length below its
    // frame's size throws.
    if (header->caplen != header->len) throw std::runtime_error("a cut record in " + path);
    // Copied, because libpcap may reuse its buffer at the next call.
    frames.emplace_back(bytes, bytes + header->caplen);
  }
}

void set_link(const std::string& interface, bool up) {
  run_shell("ip link set " + interface + (up ? " up" : " down"));
  // Asking over netlink waits for the kernel to finish bringing the link up; sysfs does not.
  const std::string is_up = "ip link show " + interface + " | grep -q 'state UP'";
  // grep succeeds only for a link that is up, so for `up` false this waits until grep fails.
  if (!eventually([&] { return (std::system(is_up.c_str()) == 0) == up; })) {
    throw std::runtime_error("the link of " + interface + " did not follow");
  }
}

veth_pairs_t::veth_pairs_t(int count) : count_(count) {
  run_shell(TSW_SOURCE_DIR "/scripts/veth " + std::to_string(count));
}

// A test may have deleted some already.
veth_pairs_t::~veth_pairs_t() {
  for (int pair = 0; pair < count_; ++pair) {
    // Two pairs give veth0 and veth2; deleting one end removes its peer as well.
    const std::string name = "veth" + std::to_string(2 * pair);
    if (if_nametoindex(name.c_str()) != 0) run_shell("ip link del " + name);
  }
}

// Protocol 0 keeps the socket from receiving until bind names the interface, so frames from other
// interfaces cannot get in first.
wire_t::wire_t(const std::string& interface)
    : socket_(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0)) {
  const int on = 1;
  // 32 MiB, so that bursts can queue until the test reads them.
  const int room = 32 << 20;
  sockaddr_ll address{};
  address.sll_family = AF_PACKET;
  address.sll_protocol = htons(ETH_P_ALL);
  address.sll_ifindex = static_cast<int>(if_nametoindex(interface.c_str()));
  // Index 0 must be refused, since binding to it would mean every interface. The options come
  // before bind so that they hold from the first frame, and the chain stops at the first failure,
  // which leaves its errno for the exception.
  if (address.sll_ifindex == 0 ||
      setsockopt(socket_.get(), SOL_PACKET, PACKET_IGNORE_OUTGOING, &on, sizeof on) != 0 ||
      setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0 ||
      bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::system_error(errno, std::generic_category(), "raw socket on " + interface);
  }
}

bool wire_t::send(const bytes_t& frame) {
  return ::send(socket_.get(), frame.data(), frame.size(), 0) > 0;
}

// A timeout of zero takes only what has already arrived. Frames above 2048 bytes are cut to that
// size.
std::optional<bytes_t> wire_t::receive(std::chrono::milliseconds timeout) {
  pollfd readable{socket_.get(), POLLIN, 0};
  // A failed recv, such as the error reported when the link goes down, leads to another poll with
  // the full timeout.
  while (poll(&readable, 1, static_cast<int>(timeout.count())) > 0) {
    uint8_t frame[2048];
    const ssize_t size = recv(socket_.get(), frame, sizeof frame, MSG_DONTWAIT);
    if (size >= 0) return bytes_t(frame, frame + size);
  }
  return std::nullopt;
}
