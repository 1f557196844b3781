// The daemon's ports, and the glue between them and the runtime.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "daemon/options.h"
#include "netio/port.h"
#include "tsw/rmt.h"

// Set first thing at start-up.
extern netio_port_mgr_t* port_mgr;

// Both end the process when an interface cannot be attached.

// veth0, veth2 ... veth14 become ports 0 to 7.
void attach_veth_ports(const options_t& options);

// The named interfaces become ports 1, 2, ...; `attached` is told of each.
void attach_named_ports(const options_t& options,
                        const std::function<void(const std::string&, uint16_t)>& attached);

int del_port(int port_num);

// On the select thread.
void packet_handler(int port_num, bytes_view_t frame);

// On the transmit thread.
void transmit_wrapper(p4_port_t egress, const uint8_t* pkt, int len);
