// The TCP listener for the control tool, which can delete ports.
#pragma once

#include "kelp/address.h"

// The listener's thread: serves one connection after another, on all local IPv4 addresses at the
// port of `listener_addr`. Ends the process if it cannot listen.
[[noreturn]] void ctl_listen(const kelp_tcp_over_ip_t& listener_addr);
