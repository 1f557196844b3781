// The port monitor: a thread that polls the link state of every port number and reports changes,
// and the marks that the device-port calls set. Any thread may call these.
#pragma once

#include <cstdint>

#include "tsw/pd_static.h"

// Called on the monitor's thread. Every port starts out down, and port 0 stays down.
using port_fn = void (*)(int port, bool is_up);

// Starts the monitor, but only if the port manager exists.
void portmgr_init();

// Stops the monitor and forgets the callbacks.
void portmgr_cleanup();

// Callbacks run in the order of registration, and must not register another.
void portmgr_register_cb(port_fn fn);

p4_pd_status_t p4_port_add(uint32_t port_id);
p4_pd_status_t p4_port_remove(uint32_t port_id);
