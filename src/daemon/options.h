// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct options_t {
  std::string datapath_name = "kelp";
  bool dump_pcap = true;
  bool no_veth = false;
  uint64_t dpid = 0;  // 0 has one drawn at start-up.
  std::optional<std::string> listener_str;
  std::optional<std::string> kelpdb_str;
  std::optional<std::string> pd_server_str;
  std::vector<std::string> interfaces;
  // Accepted and kept, but nothing reads them.
  std::optional<std::string> of_controller_str;
  bool of_ipv6 = false;
};

// Ends the process for --help, --version and a command line that it does not understand.
options_t parse_options(int argc, char** argv);
