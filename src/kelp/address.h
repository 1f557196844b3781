// Addresses of the form "IP:PORT".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The registry stores this as it lies in memory.
struct kelp_tcp_over_ip_t {
  int32_t proto = 0;  // 1 once parsed.
  char ip[128] = {};  // A dotted quad, padded with NULs.
  uint16_t port = 0;
  uint8_t padding[2] = {};
};
static_assert(sizeof(kelp_tcp_over_ip_t) == 136 && offsetof(kelp_tcp_over_ip_t, ip) == 4 &&
              offsetof(kelp_tcp_over_ip_t, port) == 132);

// The port is optional, may follow a '/' instead, and may be hexadecimal or octal as in C. Returns
// 0, or -1 with the reason on standard error and the port left as it was.
int parse_connection(const std::string& text, kelp_tcp_over_ip_t& out, uint16_t default_port);
