#include "daemon/registration.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "util/process.h"

namespace {

struct record_t {
  kelp_tcp_over_ip_t kelpdb_addr;
  std::string datapath_name;
  uint64_t dpid;
  kelp_tcp_over_ip_t listener_addr;
};

// Held over every write to the registry: the process can be ended from any thread at any time, and
// the clean-up must come either before a write or after it.
std::mutex registry_lock;
auto& own_record = never_destroyed<std::optional<record_t>>();

kelp_db_ptr connect_to_kelpdb(const kelp_tcp_over_ip_t& kelpdb_addr) {
  kelp_db_ptr connection = kelp_db_connect(kelpdb_addr.ip, kelpdb_addr.port);
  std::fputs(connection ? "Connected to KELP DB\n" : "Could not connect to KELP DB\n", stderr);
  return connection;
}

int create_record(kelp_db_cxt_t& connection, const record_t& record) {
  const std::lock_guard guard(registry_lock);
  if (const int error = kelp_db_add_datapath(connection, record.datapath_name, record.dpid)) {
    return error;
  }
  own_record = record;
  const int result = kelp_db_set_listener(connection, record.datapath_name, record.listener_addr);
  return result == KELP_DB_FAILURE ? KELP_DB_FAILURE : KELP_DB_SUCCESS;
}

// The registry can lose the record while the switch runs (a restart that keeps nothing, say), and
// another switch of the same name can then make its own, which is not this one's to delete. Ours
// has our datapath id, and our listener unless the start-up ended before it was stored.
bool holds_own_record(kelp_db_cxt_t& connection, const record_t& record) {
  kelp_config_t found;
  if (kelp_db_get_datapath(connection, record.datapath_name, found) != KELP_DB_SUCCESS) {
    return false;
  }
  kelp_config_t created;
  record.datapath_name.copy(created.datapath_name, sizeof created.datapath_name);
  created.dpid = record.dpid;
  kelp_config_t listening = created;
  listening.listener = record.listener_addr;
  const auto same = [&](const kelp_config_t& ours) {
    return std::memcmp(&found, &ours, sizeof found) == 0;
  };
  return same(created) || same(listening);
}

}  // namespace

registration_t::registration_t(const kelp_tcp_over_ip_t& kelpdb_addr,
                               const std::string& datapath_name, uint64_t dpid,
                               const kelp_tcp_over_ip_t& listener_addr)
    : connection_(connect_to_kelpdb(kelpdb_addr)) {
  if (!connection_) process_exit(PROCESS_FAILURE);
  const int result = create_record(*connection_, {kelpdb_addr, datapath_name, dpid, listener_addr});
  if (result == KELP_DB_SUCCESS) return;

  if (result == KELP_DB_DATAPATH_EXISTS) {
    std::fprintf(stderr, "KELPDB: could not create datapath, %s already exists\n",
                 datapath_name.c_str());
  } else {
    std::fprintf(stderr, "KELPDB: could not create datapath %s: %s\n", datapath_name.c_str(),
                 kelp_db_error(*connection_).c_str());
  }
  process_exit(PROCESS_FAILURE);
}

void registration_t::add_port(const std::string& iface, uint16_t port_num) {
  const std::lock_guard guard(registry_lock);
  kelp_db_add_port(*connection_, own_record->datapath_name, iface, port_num);
}

void clean_up() {
  registry_lock.lock();
  if (!own_record) return;
  const kelp_tcp_over_ip_t& address = own_record->kelpdb_addr;
  const kelp_db_ptr connection = kelp_db_connect(address.ip, address.port);
  if (connection && holds_own_record(*connection, *own_record)) {
    kelp_db_del_datapath(*connection, own_record->datapath_name);
  }
}
