#include "kelp/address.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t PROTO_TCP_OVER_IP = 1;
constexpr char SEPARATORS[] = ":/";

int refuse(const char* format, const char* text) {
  std::fprintf(stderr, format, text);
  return -1;
}

}  // namespace

int parse_connection(const std::string& text, kelp_tcp_over_ip_t& out, uint16_t default_port) {
  std::string tokens = text.substr(0, sizeof out.ip - 1);
  char* rest = nullptr;
  const char* const ip = strtok_r(tokens.data(), SEPARATORS, &rest);
  out.proto = PROTO_TCP_OVER_IP;
  if (!ip) return refuse("Controller spec \"%s\" missing IP address\n", text.c_str());

  in_addr parsed{};
  if (inet_pton(AF_INET, ip, &parsed) != 1)
    return refuse("Could not parse IP address \"%s\"\n", ip);
  std::strncpy(out.ip, ip, sizeof out.ip - 1);

  const char* const port = strtok_r(nullptr, SEPARATORS, &rest);
  if (!port) {
    out.port = default_port;
    return 0;
  }
  char* end = nullptr;
  const long number = std::strtol(port, &end, 0);
  if (*end != '\0') return refuse("Could not parse port \"%s\"\n", port);
  if (number < 1 || number > UINT16_MAX) return refuse("Invalid port \"%s\"\n", port);
  out.port = static_cast<uint16_t>(number);
  return 0;
}
