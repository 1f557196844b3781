// The yardstick: the least that a program over libpcap can do. One thread waits, reads one frame
// and sends it, on captures set up like the switch's.
//
// Usage: relay FROM TO

#include <pcap/pcap.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>

namespace {

pcap_t* open_capture(const char* interface) {
  char error[PCAP_ERRBUF_SIZE];
  pcap_t* const pcap = pcap_create(interface, error);
  if (!pcap || pcap_set_promisc(pcap, 1) != 0 || pcap_set_timeout(pcap, 1) != 0 ||
      pcap_set_immediate_mode(pcap, 1) != 0 || pcap_activate(pcap) != 0 ||
      pcap_setnonblock(pcap, 1, error) != 0) {
    std::fprintf(stderr, "relay: cannot capture on %s\n", interface);
    std::exit(1);
  }
  return pcap;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  pcap_t* const from = open_capture(argv[1]);
  pcap_t* const to = open_capture(argv[2]);
  pollfd readable{pcap_get_selectable_fd(from), POLLIN, 0};
  while (poll(&readable, 1, -1) >= 0) {
    pcap_pkthdr* header = nullptr;
    const u_char* frame = nullptr;
    if (pcap_next_ex(from, &header, &frame) == 1) {
      pcap_sendpacket(to, frame, static_cast<int>(header->caplen));
    }
  }
  return 1;
}
