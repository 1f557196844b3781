// The registry of datapaths, kept in Redis. A datapath named N has three keys:
//
//   N             its kelp_config_t
//   .N.ports      a hash from interface name to kelp_port_t
//   .N.port_nums  the set of its port numbers
//
// A connection is for one thread at a time. Connecting and each command give up after a second.
// An operation checks and then writes, which is not atomic against other switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kelp/address.h"
#include "util/owned.h"

// Both records are stored as they lie in memory. Their names are padded with NULs, and a name that
// fills its field has none.

struct kelp_config_t {
  char datapath_name[64] = {};
  uint64_t dpid = 0;
  kelp_tcp_over_ip_t listener;
};
static_assert(sizeof(kelp_config_t) == 208 && offsetof(kelp_config_t, dpid) == 64 &&
              offsetof(kelp_config_t, listener) == 72);

struct kelp_port_t {
  uint16_t port_num = 0;
  char iface[64] = {};
};
static_assert(sizeof(kelp_port_t) == 66 && offsetof(kelp_port_t, iface) == 2);

enum kelp_db_result_t {
  KELP_DB_FAILURE = -1,  // A command failed or got a reply of the wrong form: see kelp_db_error.
  KELP_DB_SUCCESS = 0,
  KELP_DB_NO_DATAPATH = 10,
  KELP_DB_DATAPATH_EXISTS = 11,
  KELP_DB_NO_PORT = 20,
  KELP_DB_PORT_EXISTS = 21,
  KELP_DB_PORT_NUM_EXISTS = 30,
};

struct kelp_db_cxt_t;

void kelp_db_free(kelp_db_cxt_t* c);
using kelp_db_ptr = owned<kelp_db_cxt_t, kelp_db_free>;

// Null when the connection cannot be made.
kelp_db_ptr kelp_db_connect(const char* ip, uint16_t port);

// The reason for the latest KELP_DB_FAILURE.
const std::string& kelp_db_error(const kelp_db_cxt_t& c);

// 1 when it is known to be so, otherwise 0.
int kelp_db_has_datapath(kelp_db_cxt_t& c, const std::string& name);
int kelp_db_has_port(kelp_db_cxt_t& c, const std::string& name, const std::string& iface);
int kelp_db_has_port_num(kelp_db_cxt_t& c, const std::string& name, uint16_t port_num);

// The rest return a kelp_db_result_t.

int kelp_db_add_datapath(kelp_db_cxt_t& c, const std::string& name, uint64_t dpid);
int kelp_db_del_datapath(kelp_db_cxt_t& c, const std::string& name);

int kelp_db_set_listener(kelp_db_cxt_t& c, const std::string& name,
                         const kelp_tcp_over_ip_t& listener);
int kelp_db_get_listener(kelp_db_cxt_t& c, const std::string& name, kelp_tcp_over_ip_t& listener);
int kelp_db_get_datapath(kelp_db_cxt_t& c, const std::string& name, kelp_config_t& config);

int kelp_db_add_port(kelp_db_cxt_t& c, const std::string& name, const std::string& iface,
                     uint16_t port_num);
int kelp_db_del_port(kelp_db_cxt_t& c, const std::string& name, const std::string& iface);

// The lowest free port number from 1.
int kelp_db_get_first_port_num(kelp_db_cxt_t& c, const std::string& name, uint16_t& port_num);

// Empties the whole Redis database.
int kelp_db_flush(kelp_db_cxt_t& c);
