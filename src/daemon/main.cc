// Start-up. There is no orderly shutdown: the process ends by a signal or a failure, through
// util/process.h.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "daemon/control_listener.h"
#include "daemon/options.h"
#include "daemon/ports.h"
#include "daemon/process_setup.h"
#include "daemon/registration.h"
#include "daemon/startup_check.h"
#include "idl/cpp/connection.h"
#include "rpc/server.h"
#include "util/thread.h"

namespace {

constexpr uint16_t KELPDB_DEFAULT_PORT = 6379;
constexpr char LOOPBACK[] = "127.0.0.1";

uint64_t draw_dpid() {
  const uint64_t high = random();
  return high << 32 | random();
}

// Says which address it is, in the words `if_given` or `if_absent`.
kelp_tcp_over_ip_t address_or_exit(const std::optional<std::string>& text, uint16_t default_port,
                                   const char* if_given, const char* if_absent) {
  kelp_tcp_over_ip_t address;
  if (parse_connection(text.value_or(LOOPBACK), address, default_port) != 0) {
    process_exit(PROCESS_FAILURE);
  }
  std::fprintf(stderr, "%s %s:%u\n", text ? if_given : if_absent, address.ip, address.port);
  return address;
}

void start_runtime() {
  rmt_init();
  rmt_logger_set(std::printf);
  rmt_log_level_set(P4_LOG_LEVEL_TRACE);
  rmt_transmit_register(transmit_wrapper);
}

void register_and_attach(const options_t& options, const kelp_tcp_over_ip_t& listener_addr) {
  const kelp_tcp_over_ip_t kelpdb_addr =
      address_or_exit(options.kelpdb_str, KELPDB_DEFAULT_PORT, "kelpdb address is",
                      "No kelpdb address specified, using");
  registration_t registration(kelpdb_addr, options.datapath_name, options.dpid, listener_addr);
  attach_named_ports(options, [&](const std::string& iface, uint16_t port_num) {
    registration.add_port(iface, port_num);
  });
}

void start_listener_mode(const options_t& options) {
  kelp_tcp_over_ip_t listener_addr;
  parse_connection(*options.listener_str, listener_addr, 0);
  if (listener_addr.port == 0) {
    std::fputs("No port was specified for the listener", stderr);
    process_exit(PROCESS_FAILURE);
  }
  register_and_attach(options, listener_addr);
  start_thread("control", [listener_addr] { ctl_listen(listener_addr); });
}

void start_up(int argc, char** argv) {
  process_set_exit_hook(clean_up);
  set_up_process();
  CHECK_STARTUP(netio_port_create_mgr(&port_mgr));
  srandom(std::random_device()());

  options_t options = parse_options(argc, argv);
  if (geteuid() != 0) {
    std::fputs("This uses (v)eth interfaces; run under sudo\n", stderr);
    process_exit(EXIT_FAILURE);
  }
  if (options.dpid == 0) options.dpid = draw_dpid();
  const kelp_tcp_over_ip_t pd_server_addr =
      address_or_exit(options.pd_server_str, RPC_DEFAULT_PORT, "PD server address is",
                      "No PD RPC server address specified, using");
  if (!options.listener_str) {
    std::fputs("No listener specified, switch will run in standalone mode\n", stderr);
    if (options.kelpdb_str) std::fputs("KELPDB will be ignored\n", stderr);
  }

  start_runtime();
  CHECK_STARTUP(start_p4_pd_rpc_server(pd_server_addr.port));

  if (options.listener_str) {
    start_listener_mode(options);
  } else if (options.no_veth) {
    attach_named_ports(options, [](const std::string&, uint16_t) {});
  } else {
    attach_veth_ports(options);
  }
  CHECK_STARTUP(netio_set_packet_handler(port_mgr, packet_handler));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    start_up(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tsw: cannot start: %s\n", error.what());
    process_exit(PROCESS_FAILURE);
  }
  while (true) pause();
}
