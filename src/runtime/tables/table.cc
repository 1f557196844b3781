#include "runtime/tables/table.h"

#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/instance.h"
#include "runtime/tables/action_profiles.h"
#include "runtime/tables/tables.h"
#include "util/check.h"
#include "util/hash.h"
#include "util/thread.h"

std::array<table_t, RMT_TABLE_COUNT + 1>& tables_array =
    never_destroyed<std::array<table_t, RMT_TABLE_COUNT + 1>>();

namespace {

void table_clean(table_t& table) {
  const std::lock_guard guard(table.lock);
  table.jarray_used.clear();
  if (table.type == RMT_TABLE_TYPE_EXACT) {
    util_hashlin_done(table.hash_table);
    util_hashlin_init(table.hash_table);
  } else {
    table.trie = cheap_trie_create(sizeof(table_key_t));
  }
  table.default_action_id = NO_ACTION;
}

void table_init(table_t& table, const char* name, rmt_table_type_t type,
                rmt_field_instance_t key_field, int max_size, ApplyTableFn next) {
  table.name = name;
  table.type = type;
  table.key_field = key_field;
  table.max_size = max_size;
  table.action_next.fill(next);
  table.entries_array.resize(max_size);
  table_clean(table);
}

// No table of this program has entries that time out, so a tick has nothing to do.
[[noreturn]] void entry_aging_loop() {
  while (true) {
    timeval tick{.tv_sec = 1, .tv_usec = 0};
    if (select(0, nullptr, nullptr, nullptr, &tick) < 0) {
      const int error = errno;
      RMT_LOG(ERROR, "Error %d: Select interrupted due to %s\n", error, std::strerror(error));
    }
  }
}

}  // namespace

void tables_init() {
#define INIT_TABLE(table, kind, key_field, capacity, next)                   \
  table_init(tables_array[RMT_TABLE_##table], #table, RMT_TABLE_TYPE_##kind, \
             RMT_FIELD_INSTANCE_##key_field, capacity, next);
#define INIT_ACTION(table, id, action) \
  tables_array[RMT_TABLE_##table].actions[id] = action_##action;
  TARPON_PROGRAM(INIT_TABLE, INIT_ACTION, INIT_ACTION)
  start_thread("entry-aging", entry_aging_loop);
}

int tables_clean_all() {
  RMT_LOG(INFO, "Cleaning all state (resetting all tables)\n");
  action_profiles_clean_all();
  for (int id = RMT_TABLE_NONE + 1; id < RMT_TABLE_COUNT; ++id) table_clean(tables_array[id]);
  return 0;
}

int tables_get_action_id(rmt_table_t table, ActionFn act_fn) {
  const auto& actions = tables_array[table].actions;
  const auto found = std::find(actions.begin(), actions.end(), act_fn);
  TSW_CHECK(found != actions.end());
  return static_cast<int>(found - actions.begin());
}

int get_and_set_index(table_t& table) {
  const int index = static_cast<int>(table.jarray_used.first_absent());
  if (index >= table.max_size) return NO_ENTRY;
  const bool was_free = table.jarray_used.insert(index);
  TSW_CHECK(was_free);
  return index;
}

int unset_index(table_t& table, int64_t index) {
  const bool was_used = table.jarray_used.erase(index);
  TSW_CHECK(was_used);
  return 1;
}

int test_index(const judy_set_t& set, int64_t index) { return set.contains(index); }

util_hash_t table_key_hash(const table_key_t& key) { return hashlittle(key, 0); }
