#include <cstdio>
#include <cstring>
#include <shared_mutex>

#include "runtime/instance.h"
#include "runtime/tables/table.h"

namespace {

struct outcome_t {
  bool hit;
  int action_id;
};

table_key_t build_key(const table_t& table, const phv_data_t& phv) {
  if (rmt_log_enabled(P4_LOG_LEVEL_TRACE)) {
    flockfile(stdout);
    std::printf("Lookup key for %s:\n\t", table.name);
    fields_print(phv, table.key_field);
    std::putchar('\n');
    funlockfile(stdout);
  }
  table_key_t key;
  std::memcpy(key.data(), fields_get(phv, table.key_field), key.size());
  return key;
}

int entry_cmp(const void* key, const void* entry) {
  return std::memcmp(key, static_cast<const table_entry_t*>(entry)->key.data(),
                     sizeof(table_key_t));
}

const table_entry_t* lookup(const table_t& table, const table_key_t& key) {
  return static_cast<const table_entry_t*>(
      table.type == RMT_TABLE_TYPE_EXACT
          ? util_hashlin_search(table.hash_table, entry_cmp, key.data(), table_key_hash(key))
          : cheap_trie_get(*table.trie, key));
}

outcome_t match_and_act(table_t& table, const table_key_t& key, phv_data_t& phv) {
  const std::shared_lock guard(table.lock);
  if (const table_entry_t* const entry = lookup(table, key)) {
    RMT_LOG(TRACE, "table hit\n");
    if (rmt_log_enabled(P4_LOG_LEVEL_TRACE)) table_print_entry(table, *entry);
    phv.last_entry_hit = table_entry_handle(table, *entry);
    table.actions[entry->action_id](phv, entry->action_data);
    return {.hit = true, .action_id = entry->action_id};
  }

  RMT_LOG(TRACE, "table miss, applying default action\n");
  if (table.default_action_id < 0) {
    RMT_LOG(WARN, "no default action, doing nothing\n");
    return {.hit = false, .action_id = NO_ACTION};
  }
  phv.last_entry_hit = NO_ENTRY;
  table.actions[table.default_action_id](phv, table.default_action_data);
  return {.hit = false, .action_id = table.default_action_id};
}

void update_counters(table_t& table, const phv_data_t& phv, bool hit) {
  const uint32_t bytes = fields_get_packet_length(phv);
  const std::lock_guard guard(table.counters_lock);
  table_counters_t& counters = table.counters;
  (hit ? counters.counter_hit_packets : counters.counter_miss_packets) += 1;
  (hit ? counters.counter_hit_bytes : counters.counter_miss_bytes) += bytes;
}

}  // namespace

void table_apply(table_t& table, phv_data_t& phv) {
  RMT_LOG(TRACE, "Applying table %s\n", table.name);
  const outcome_t outcome = match_and_act(table, build_key(table, phv), phv);
  update_counters(table, phv, outcome.hit);
  if (outcome.action_id == NO_ACTION) return;
  RMT_LOG(TRACE, "executing next table for action\n");
  if (const ApplyTableFn next = table.action_next[outcome.action_id]) next(phv);
}

table_counters_t table_read_counters(table_t& table) {
  const std::lock_guard guard(table.counters_lock);
  return table.counters;
}
