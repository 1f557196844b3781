#include "netio/port.h"

#include <fcntl.h>
#include <sys/epoll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "netio/interface.h"
#include "util/check.h"
#include "util/locks.h"
#include "util/thread.h"

std::atomic<netio_port_mgr_t*> g_port_mgr;

namespace {

constexpr int SELECT_TIMEOUT_MS = 100;

// Asking the kernel which ports are ready costs more than a frame does, so one answer serves for
// several cycles. A port that turns ready meanwhile joins after at most this many.
constexpr int CYCLES_PER_WAIT = 8;

struct netio_port_t {
  std::atomic<bool> in_use = false;
  std::atomic<bool> state_error_reported = false;

  // A slot changes under both this lock and the manager's, so either keeps it alive. Senders take
  // this one: the manager's can be held by a handler that is waiting for them.
  rw_lock_t lock;
  netio_interface_ptr netio;
  std::string state_file;
};

}  // namespace

struct netio_port_mgr_t {
  unique_fd fds{epoll_create1(EPOLL_CLOEXEC)};
  std::atomic<netio_packet_handler_t> packet_handler = nullptr;

  // Only the select thread takes it shared, so that traffic cannot hold off an attach or a detach.
  rw_lock_t lock;
  std::array<netio_port_t, NETIO_PORT_COUNT> ports_info;

  std::jthread select_thread;  // Last, so that it ends before the rest is destroyed.
};

namespace {

bool port_num_valid(int port_num) { return port_num >= 0 && port_num < NETIO_PORT_COUNT; }

netio_port_t& get_port(netio_port_mgr_t& mgr, int port_num) { return mgr.ports_info[port_num]; }

bool port_in_use(netio_port_mgr_t& mgr, int port_num) {
  return port_num_valid(port_num) && get_port(mgr, port_num).in_use;
}

// The result of `use` on an attached port, which cannot be detached meanwhile; -1 for any other.
template <typename Use>
int with_port(netio_port_mgr_t& mgr, int port_num, Use use) {
  if (!port_in_use(mgr, port_num)) return -1;
  netio_port_t& port = get_port(mgr, port_num);
  const std::shared_lock guard(port.lock);
  return port.netio ? use(port) : -1;
}

// One cycle: a frame from each of the `ready` ports. Those that have none leave the list.
void deliver(netio_port_mgr_t& mgr, std::vector<int>& ready) {
  const std::shared_lock guard(mgr.lock);
  size_t still_ready = 0;
  for (const int port_num : ready) {
    const netio_port_t& port = get_port(mgr, port_num);
    bytes_view_t frame;
    if (!port.netio || netio_interface_recv(*port.netio, frame) < 0) continue;
    if (const netio_packet_handler_t handler = mgr.packet_handler) handler(port_num, frame);
    ready[still_ready++] = port_num;
  }
  ready.resize(still_ready);
}

void wait_for_ports(const netio_port_mgr_t& mgr, std::vector<int>& ready) {
  std::array<epoll_event, NETIO_PORT_COUNT> events;
  const int count = epoll_wait(mgr.fds.get(), events.data(), events.size(), SELECT_TIMEOUT_MS);
  TSW_CHECK(count >= 0 || errno == EINTR);
  ready.clear();
  for (int i = 0; i < count; ++i) ready.push_back(static_cast<int>(events[i].data.u32));
  std::sort(ready.begin(), ready.end());
}

void run_select(const std::stop_token& stop, netio_port_mgr_t* mgr) {
  name_this_thread("select");
  std::vector<int> ready;
  while (!stop.stop_requested()) {
    wait_for_ports(*mgr, ready);
    for (int cycle = 0; cycle < CYCLES_PER_WAIT && !ready.empty(); ++cycle) deliver(*mgr, ready);
  }
}

}  // namespace

int netio_port_create_mgr(netio_port_mgr_t** port_mgr) try {
  if (!port_mgr) return -1;
  auto mgr = std::make_unique<netio_port_mgr_t>();
  if (!mgr->fds) return -1;
  mgr->select_thread = std::jthread(run_select, mgr.get());
  g_port_mgr = *port_mgr = mgr.release();
  return 0;
} catch (const std::exception&) {
  return -1;
}

int netio_port_destroy_mgr(netio_port_mgr_t* port_mgr) {
  if (g_port_mgr == port_mgr) g_port_mgr = nullptr;
  delete port_mgr;
  return 0;
}

int netio_set_packet_handler(netio_port_mgr_t* port_mgr, netio_packet_handler_t handler) {
  port_mgr->packet_handler = handler;
  return 0;
}

int netio_port_interface_add(netio_port_mgr_t* port_mgr, const std::string& ifname, int port_num,
                             const std::optional<std::string>& pcap_filename) {
  if (!port_num_valid(port_num) || port_in_use(*port_mgr, port_num)) return -1;
  netio_interface_ptr netio;
  if (netio_interface_create(netio, ifname) != 0) return -1;
  if (pcap_filename) netio_interface_add_dumper(*netio, *pcap_filename);

  netio_port_t& port = get_port(*port_mgr, port_num);
  const std::lock_guard manager_guard(port_mgr->lock);
  const std::lock_guard port_guard(port.lock);
  if (port.in_use) return -1;
  epoll_event event{EPOLLIN, {.u32 = static_cast<uint32_t>(port_num)}};
  if (epoll_ctl(port_mgr->fds.get(), EPOLL_CTL_ADD, netio_interface_get_fd(*netio), &event) != 0) {
    return -1;
  }
  port.netio = std::move(netio);
  port.state_file = "/sys/class/net/" + ifname + "/operstate";
  port.state_error_reported = false;
  port.in_use = true;
  return 0;
}

int netio_port_interface_remove(netio_port_mgr_t* port_mgr, int port_num) {
  if (!port_num_valid(port_num)) return -1;
  netio_interface_ptr netio;  // Closing it takes milliseconds, so it outlives the locks.

  netio_port_t& port = get_port(*port_mgr, port_num);
  const std::lock_guard manager_guard(port_mgr->lock);
  const std::lock_guard port_guard(port.lock);
  if (!port.in_use.exchange(false)) return -1;
  netio = std::move(port.netio);
  epoll_ctl(port_mgr->fds.get(), EPOLL_CTL_DEL, netio_interface_get_fd(*netio), nullptr);
  return 0;
}

int netio_port_send(netio_port_mgr_t* port_mgr, int port_num, bytes_view_t frame) {
  return with_port(*port_mgr, port_num,
                   [&](netio_port_t& port) { return netio_interface_send(*port.netio, frame); });
}

int netio_port_interface_is_up(netio_port_mgr_t* port_mgr, int port_num, bool* is_up) {
  return with_port(*port_mgr, port_num, [&](netio_port_t& port) {
    const unique_fd file(open(port.state_file.c_str(), O_RDONLY | O_CLOEXEC));
    char state = 0;
    if (!file || read(file.get(), &state, 1) != 1) {
      if (!port.state_error_reported.exchange(true)) std::perror(file ? "read" : "open");
      return -1;
    }
    port.state_error_reported = false;
    *is_up = state == 'u';
    return 0;
  });
}
