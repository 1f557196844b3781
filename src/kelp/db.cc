#include "kelp/db.h"

#include "kelp/redis.h"

namespace {

using answer_t = std::optional<long long>;

std::string get_ports_key(const std::string& name) { return "." + name + ".ports"; }
std::string get_port_nums_key(const std::string& name) { return "." + name + ".port_nums"; }

answer_t has_datapath(kelp_db_cxt_t& c, const std::string& name) {
  return redis_integer(c, "EXISTS %s", name.c_str());
}

answer_t has_port(kelp_db_cxt_t& c, const std::string& name, const std::string& iface) {
  return redis_integer(c, "HEXISTS %s %s", get_ports_key(name).c_str(), iface.c_str());
}

answer_t has_port_num(kelp_db_cxt_t& c, const std::string& name, int port_num) {
  return redis_integer(c, "SISMEMBER %s %d", get_port_nums_key(name).c_str(), port_num);
}

// Success when the answer is the expected one, and `otherwise` when it is another.
int expect(answer_t answer, long long expected, kelp_db_result_t otherwise) {
  if (!answer) return KELP_DB_FAILURE;
  return *answer == expected ? KELP_DB_SUCCESS : otherwise;
}

int expect_datapath(kelp_db_cxt_t& c, const std::string& name) {
  return expect(has_datapath(c, name), 1, KELP_DB_NO_DATAPATH);
}

// For a write that an earlier check has shown must change exactly one element.
int expect_change(kelp_db_cxt_t& c, answer_t changed) {
  if (changed && *changed != 1) return redis_fail(c, "another writer changed the entry");
  return changed ? KELP_DB_SUCCESS : KELP_DB_FAILURE;
}

int expect_found(redis_lookup_t lookup, kelp_db_result_t if_absent) {
  if (lookup == REDIS_FAILED) return KELP_DB_FAILURE;
  return lookup == REDIS_FOUND ? KELP_DB_SUCCESS : if_absent;
}

int load_config(kelp_db_cxt_t& c, const std::string& name, kelp_config_t& config) {
  return expect_found(redis_value(c, &config, sizeof config, "GET %s", name.c_str()),
                      KELP_DB_NO_DATAPATH);
}

int store_config(kelp_db_cxt_t& c, const std::string& name, const kelp_config_t& config) {
  const bool stored = redis_ok(c, "SET %s %b", name.c_str(), &config, sizeof config);
  return stored ? KELP_DB_SUCCESS : KELP_DB_FAILURE;
}

}  // namespace

int kelp_db_has_datapath(kelp_db_cxt_t& c, const std::string& name) {
  return has_datapath(c, name) == 1;
}

int kelp_db_has_port(kelp_db_cxt_t& c, const std::string& name, const std::string& iface) {
  return kelp_db_has_datapath(c, name) && has_port(c, name, iface) == 1;
}

int kelp_db_has_port_num(kelp_db_cxt_t& c, const std::string& name, uint16_t port_num) {
  return kelp_db_has_datapath(c, name) && has_port_num(c, name, port_num) == 1;
}

int kelp_db_add_datapath(kelp_db_cxt_t& c, const std::string& name, uint64_t dpid) {
  if (const int error = expect(has_datapath(c, name), 0, KELP_DB_DATAPATH_EXISTS)) return error;
  kelp_config_t config;
  name.copy(config.datapath_name, sizeof config.datapath_name);
  config.dpid = dpid;
  return store_config(c, name, config);
}

int kelp_db_del_datapath(kelp_db_cxt_t& c, const std::string& name) {
  const auto del = [&](const std::string& key) { return redis_integer(c, "DEL %s", key.c_str()); };
  if (const int error = expect(del(name), 1, KELP_DB_NO_DATAPATH)) return error;
  del(get_ports_key(name));
  del(get_port_nums_key(name));
  return KELP_DB_SUCCESS;
}

int kelp_db_set_listener(kelp_db_cxt_t& c, const std::string& name,
                         const kelp_tcp_over_ip_t& listener) {
  kelp_config_t config;
  if (const int error = load_config(c, name, config)) return error;
  config.listener = listener;
  return store_config(c, name, config);
}

int kelp_db_get_listener(kelp_db_cxt_t& c, const std::string& name, kelp_tcp_over_ip_t& listener) {
  kelp_config_t config;
  if (const int error = load_config(c, name, config)) return error;
  listener = config.listener;
  return KELP_DB_SUCCESS;
}

int kelp_db_get_datapath(kelp_db_cxt_t& c, const std::string& name, kelp_config_t& config) {
  return load_config(c, name, config);
}

int kelp_db_add_port(kelp_db_cxt_t& c, const std::string& name, const std::string& iface,
                     uint16_t port_num) {
  if (const int error = expect_datapath(c, name)) return error;
  if (const int error = expect(has_port(c, name, iface), 0, KELP_DB_PORT_EXISTS)) return error;
  if (const int error = expect(has_port_num(c, name, port_num), 0, KELP_DB_PORT_NUM_EXISTS)) {
    return error;
  }

  kelp_port_t port{.port_num = port_num};
  iface.copy(port.iface, sizeof port.iface);
  const answer_t stored = redis_integer(c, "HSET %s %s %b", get_ports_key(name).c_str(),
                                        iface.c_str(), &port, sizeof port);
  if (const int error = expect_change(c, stored)) return error;
  return expect_change(c,
                       redis_integer(c, "SADD %s %d", get_port_nums_key(name).c_str(), port_num));
}

int kelp_db_del_port(kelp_db_cxt_t& c, const std::string& name, const std::string& iface) {
  if (const int error = expect_datapath(c, name)) return error;
  if (const int error = expect(has_port(c, name, iface), 1, KELP_DB_NO_PORT)) return error;

  const std::string ports_key = get_ports_key(name);
  uint16_t port_num = 0;
  const redis_lookup_t lookup =
      redis_value(c, &port_num, sizeof port_num, "HGET %s %s", ports_key.c_str(), iface.c_str());
  if (const int error = expect_found(lookup, KELP_DB_NO_PORT)) return error;
  const answer_t removed = redis_integer(c, "HDEL %s %s", ports_key.c_str(), iface.c_str());
  if (const int error = expect_change(c, removed)) return error;
  return expect_change(c,
                       redis_integer(c, "SREM %s %d", get_port_nums_key(name).c_str(), port_num));
}

int kelp_db_get_first_port_num(kelp_db_cxt_t& c, const std::string& name, uint16_t& port_num) {
  if (const int error = expect_datapath(c, name)) return error;
  for (int candidate = 1; candidate <= UINT16_MAX; ++candidate) {
    const answer_t taken = has_port_num(c, name, candidate);
    if (!taken) return KELP_DB_FAILURE;
    if (*taken != 1) {
      port_num = static_cast<uint16_t>(candidate);
      return KELP_DB_SUCCESS;
    }
  }
  return redis_fail(c, "every port number is taken");
}

int kelp_db_flush(kelp_db_cxt_t& c) {
  return redis_ok(c, "FLUSHDB") ? KELP_DB_SUCCESS : KELP_DB_FAILURE;
}
