#include "runtime/pktgen/port_monitor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "netio/port.h"
#include "runtime/instance.h"
#include "util/list.h"
#include "util/owned.h"
#include "util/thread.h"

namespace {

constexpr int DEVICE_PORT_COUNT = 3649;
constexpr std::chrono::microseconds POLL_INTERVAL{100};

struct port_status {
  bool status = false;  // The link was up at the last poll. The monitor's alone.
  std::atomic<bool> added = false;
};

struct functor_node {
  util_node node;
  port_fn fn = nullptr;
};

std::array<port_status, DEVICE_PORT_COUNT> status_w;
std::atomic<bool> has_status_table = false;

std::mutex port_list_lock;
util_list port_list = nullptr;

auto& port_monitor_th = never_destroyed<std::jthread>();

bool port_is_up(int port) {
  netio_port_mgr_t* const port_mgr = g_port_mgr;
  bool is_up = false;
  return port > 0 && port_mgr && netio_port_interface_is_up(port_mgr, port, &is_up) == 0 && is_up;
}

void port_handler(int port, bool is_up) {
  const std::lock_guard guard(port_list_lock);
  for (const util_node* node = util_list_head(port_list); node; node = node->next) {
    static_cast<const functor_node*>(node->data)->fn(port, is_up);
  }
}

void port_monitor(const std::stop_token& stop) {
  name_this_thread("port-monitor");
  while (!stop.stop_requested()) {
    std::this_thread::sleep_for(POLL_INTERVAL);
    for (int port = 0; port < DEVICE_PORT_COUNT; ++port) {
      const bool is_up = port_is_up(port);
      if (std::exchange(status_w[port].status, is_up) != is_up) port_handler(port, is_up);
    }
  }
}

// True when the mark changed.
bool set_added(uint32_t port_id, bool added) {
  return has_status_table && port_id < DEVICE_PORT_COUNT &&
         status_w[port_id].added.exchange(added) != added;
}

}  // namespace

void portmgr_init() {
  if (!g_port_mgr) return;
  portmgr_cleanup();
  for (port_status& port : status_w) {
    port.status = false;
    port.added = false;
  }
  has_status_table = true;
  port_monitor_th = std::jthread(port_monitor);
}

void portmgr_cleanup() {
  port_monitor_th = {};
  const std::lock_guard guard(port_list_lock);
  util_list_foreach(port_list, [](void* node) { delete static_cast<functor_node*>(node); });
  util_list_init(port_list);
}

void portmgr_register_cb(port_fn fn) {
  auto* const callback = new functor_node{{}, fn};
  const std::lock_guard guard(port_list_lock);
  util_list_insert_tail(port_list, callback->node, callback);
}

p4_pd_status_t p4_port_add(uint32_t port_id) {
  if (!set_added(port_id, true)) return P4_PD_FAILURE;
  RMT_LOG(TRACE, "Adding port: %u\n", port_id);
  return P4_PD_SUCCESS;
}

p4_pd_status_t p4_port_remove(uint32_t port_id) {
  if (!set_added(port_id, false)) return P4_PD_FAILURE;
  RMT_LOG(TRACE, "Removing port: %u\n", port_id);
  return P4_PD_SUCCESS;
}
