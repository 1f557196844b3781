// This switch's record in the registry, from its creation to the end of the process.
#pragma once

#include <cstdint>
#include <string>

#include "kelp/db.h"

// Writes the record during start-up, over a connection that it holds until it is destroyed.
class registration_t {
 public:
  // Ends the process when the record cannot be created.
  registration_t(const kelp_tcp_over_ip_t& kelpdb_addr, const std::string& datapath_name,
                 uint64_t dpid, const kelp_tcp_over_ip_t& listener_addr);

  // A refusal does not stop the switch.
  void add_port(const std::string& iface, uint16_t port_num);

 private:
  kelp_db_ptr connection_;
};

// The exit hook: deletes the record if this process created it and the registry still holds it,
// and lets nothing be written after.
void clean_up();
