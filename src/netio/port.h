// The port manager: network interfaces as numbered ports, and the select thread that hands their
// frames to one handler, at most one frame per port and cycle, in port order.
//
// Any thread may call any operation, except that the handler must not attach or detach. Sending
// and reading link state never wait for the handler. Operations return 0 or -1.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "util/bytes.h"

inline constexpr int NETIO_PORT_COUNT = 512;

struct netio_port_mgr_t;

// The frame is borrowed for the call.
using netio_packet_handler_t = void (*)(int port_num, bytes_view_t frame);

// The most recently created manager, or null.
extern std::atomic<netio_port_mgr_t*> g_port_mgr;

int netio_port_create_mgr(netio_port_mgr_t** port_mgr);

// No other thread may be using the manager.
int netio_port_destroy_mgr(netio_port_mgr_t* port_mgr);

// Until a handler is set, frames only reach the capture files.
int netio_set_packet_handler(netio_port_mgr_t* port_mgr, netio_packet_handler_t handler);

// A capture file that cannot be opened is done without.
int netio_port_interface_add(netio_port_mgr_t* port_mgr, const std::string& ifname, int port_num,
                             const std::optional<std::string>& pcap_filename);
int netio_port_interface_remove(netio_port_mgr_t* port_mgr, int port_num);

int netio_port_send(netio_port_mgr_t* port_mgr, int port_num, bytes_view_t frame);

// A port that is not attached costs no lock and no system call. A state file that turns unreadable
// is reported on standard error once, not at every call.
int netio_port_interface_is_up(netio_port_mgr_t* port_mgr, int port_num, bool* is_up);
