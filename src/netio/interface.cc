#include "netio/interface.h"

#include <pcap/pcap.h>
#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

struct netio_interface_t {
  int fd = -1;

  // Both directions write the capture file and libpcap's one error text.
  std::mutex lock;
  owned<pcap_t, pcap_close> pcap;
  owned<pcap_dumper_t, pcap_dump_close> pcap_dumper;
};

namespace {

constexpr int READ_TIMEOUT_MS = 1;
constexpr int SEND_ROOM_TIMEOUT_MS = 100;

void record(netio_interface_t& netio, const pcap_pkthdr& header, const uint8_t* bytes) {
  pcap_dump(reinterpret_cast<u_char*>(netio.pcap_dumper.get()), &header, bytes);
  pcap_dump_flush(netio.pcap_dumper.get());
}

// The non-blocking mode that receiving needs applies to sending too, where a slow link should
// hold the sender back rather than lose frames.
bool wait_for_room(const netio_interface_t& netio, std::unique_lock<std::mutex>& guard) {
  guard.unlock();
  pollfd writable{netio.fd, POLLOUT, 0};
  const bool has_room = poll(&writable, 1, SEND_ROOM_TIMEOUT_MS) > 0;
  guard.lock();
  return has_room;
}

}  // namespace

int netio_interface_create(netio_interface_ptr& netio, const std::string& device) {
  char error[PCAP_ERRBUF_SIZE];
  netio_interface_ptr opened(new netio_interface_t);
  opened->pcap.reset(pcap_create(device.c_str(), error));
  pcap_t* const pcap = opened->pcap.get();
  if (!pcap || pcap_set_promisc(pcap, 1) != 0 || pcap_set_timeout(pcap, READ_TIMEOUT_MS) != 0 ||
      pcap_set_immediate_mode(pcap, 1) != 0) {
    return -1;
  }

  const int activated = pcap_activate(pcap);
  if (activated == PCAP_ERROR_IFACE_NOT_UP) {
    std::printf("Port Not up - Failing data port creation for %s\n", device.c_str());
  }
  // An interface that goes down turns readable with no frame to read, and a blocking read would
  // then hold up every port.
  if (activated != 0 || pcap_setnonblock(pcap, 1, error) != 0) return -1;

  opened->fd = pcap_get_selectable_fd(pcap);
  if (opened->fd < 0) return -1;
  netio = std::move(opened);
  return 0;
}

int netio_interface_destroy(netio_interface_t* netio) {
  delete netio;
  return 0;
}

int netio_interface_add_dumper(netio_interface_t& netio, const std::string& filename) {
  const std::lock_guard guard(netio.lock);
  netio.pcap_dumper.reset(pcap_dump_open(netio.pcap.get(), filename.c_str()));
  if (!netio.pcap_dumper) return -1;
  // The file of a port that never sees a frame is a valid capture too.
  pcap_dump_flush(netio.pcap_dumper.get());
  return 0;
}

int netio_interface_send(netio_interface_t& netio, bytes_view_t frame) {
  std::unique_lock guard(netio.lock);
  if (netio.pcap_dumper) {
    pcap_pkthdr header{};
    gettimeofday(&header.ts, nullptr);
    header.caplen = header.len = frame.size();
    record(netio, header, frame.data());
  }

  const auto send = [&] {
    return pcap_sendpacket(netio.pcap.get(), frame.data(), static_cast<int>(frame.size())) == 0;
  };
  if (send() || (errno == EAGAIN && wait_for_room(netio, guard) && send())) return 0;
  pcap_perror(netio.pcap.get(), "netio_interface_send");
  return -1;
}

int netio_interface_recv(netio_interface_t& netio, bytes_view_t& frame) {
  const std::lock_guard guard(netio.lock);
  pcap_pkthdr* header = nullptr;
  const u_char* bytes = nullptr;
  if (pcap_next_ex(netio.pcap.get(), &header, &bytes) != 1 || header->caplen != header->len) {
    return -1;
  }
  if (netio.pcap_dumper) record(netio, *header, bytes);
  frame = {bytes, header->len};
  return static_cast<int>(frame.size());
}

int netio_interface_recv_with_copy(netio_interface_t& netio, std::span<uint8_t> buffer) {
  bytes_view_t frame;
  if (netio_interface_recv(netio, frame) < 0) return -1;
  const size_t copied = std::min(frame.size(), buffer.size());
  std::copy_n(frame.begin(), copied, buffer.begin());
  return static_cast<int>(copied);
}

int netio_interface_get_fd(const netio_interface_t& netio) { return netio.fd; }
