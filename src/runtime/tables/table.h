// The table engine: what a match table is, and the operations that all seven share. tables.h gives
// them their per-table names.
//
// Pipeline threads apply tables while RPC threads change and read them. Each operation takes the
// locks it needs unless it says otherwise, and never holds two at once.
#pragma once

#include <array>
#include <mutex>
#include <span>
#include <vector>

#include "runtime/phv/phv.h"
#include "runtime/tables/actions.h"
#include "tsw/program.h"
#include "util/cheap_trie.h"
#include "util/hashlin.h"
#include "util/judy.h"
#include "util/locks.h"

// As in RMT_TABLE_ipv4_lpm.
#define ENUMERATOR(table, ...) RMT_TABLE_##table,
enum rmt_table_t { RMT_TABLE_NONE, TARPON_TABLES(ENUMERATOR) RMT_TABLE_COUNT };
#undef ENUMERATOR

// The program uses only the first two.
enum rmt_table_type_t {
  RMT_TABLE_TYPE_LPM,
  RMT_TABLE_TYPE_EXACT,
  RMT_TABLE_TYPE_TERNARY,
  RMT_TABLE_TYPE_RANGE,
  RMT_TABLE_TYPE_VALID,
  RMT_TABLE_TYPE_NONE,
  RMT_TABLE_TYPE_COUNT
};

inline constexpr int TABLE_ACTION_COUNT = 2;
inline constexpr int NO_ACTION = -1;
inline constexpr int NO_ENTRY = -1;

// The word of the key field, as the header buffer holds it.
using table_key_t = std::array<uint8_t, PHV_WORD_SIZE>;
inline constexpr int TABLE_KEY_BITS = 8 * PHV_WORD_SIZE;

struct table_entry_t {
  table_key_t key{};
  int prefix_width = 0;  // Longest-prefix tables only.
  int action_id = 0;
  action_data_t action_data{};
  util_hashlin_node node{};  // Exact tables only.
};

struct table_counters_t {
  uint64_t counter_miss_bytes = 0;
  uint64_t counter_miss_packets = 0;
  uint64_t counter_hit_bytes = 0;
  uint64_t counter_hit_packets = 0;
};

struct table_t {
  // Fixed at start-up.
  const char* name = nullptr;
  rmt_table_type_t type = RMT_TABLE_TYPE_NONE;
  rmt_field_instance_t key_field = RMT_FIELD_INSTANCE_NONE;
  int max_size = 0;
  std::array<ApplyTableFn, TABLE_ACTION_COUNT> action_next{};  // Null ends the control flow.

  // Shared while a packet looks up and runs its action; exclusive for everything else.
  rw_lock_t lock;
  std::array<ActionFn, TABLE_ACTION_COUNT> actions{};
  std::vector<table_entry_t> entries_array;  // An entry's handle is its index.
  judy_set_t jarray_used;                    // The handles in use.
  util_hashlin hash_table;                   // The index of an exact table.
  cheap_trie_ptr trie;                       // The index of a longest-prefix table.
  int default_action_id = NO_ACTION;
  action_data_t default_action_data{};

  std::mutex counters_lock;
  table_counters_t counters;
};

// Indexed by rmt_table_t.
extern std::array<table_t, RMT_TABLE_COUNT + 1>& tables_array;

// table.cc: start-up, cleaning and handles.

// Also starts the entry-aging thread.
void tables_init();

// Removes every entry and default action, one table after another; the counters stay. Returns 0.
int tables_clean_all();

// `act_fn` must be one of the table's actions.
int tables_get_action_id(rmt_table_t table, ActionFn act_fn);

// The caller of these holds the table's lock. Handles widen with their sign, so a negative one is
// never in use.
int get_and_set_index(table_t& table);  // The lowest free handle, or NO_ENTRY.
int unset_index(table_t& table, int64_t index);
int test_index(const judy_set_t& set, int64_t index);

inline int table_entry_handle(const table_t& table, const table_entry_t& entry) {
  return static_cast<int>(&entry - table.entries_array.data());
}

util_hash_t table_key_hash(const table_key_t& key);

// maintenance.cc: changes.

// The new handle, or NO_ENTRY when the table is full or the prefix is wider than the key.
int table_add_entry(table_t& table, const table_entry_t& entry);

// 1 when the handle is not in use.
int table_delete_entry(table_t& table, int entry_index);

// -1 when the handle is not in use.
int table_modify_entry(table_t& table, int entry_index, int action_id,
                       const action_data_t& action_data);

int table_set_default(table_t& table, int action_id, const action_data_t& action_data);

// apply.cc: packets.

// Runs the action of the matching entry, or the default action, and then the rest of the control
// flow. A miss without a default action ends the flow. Allocates nothing.
void table_apply(table_t& table, phv_data_t& phv);

table_counters_t table_read_counters(table_t& table);

// inspection.cc: reading back.

// NO_ENTRY when the table is empty.
int table_get_first_entry_handle(table_t& table);

// Fills the slots with the handles above `entry_handle`, and the rest with NO_ENTRY.
void table_get_next_entry_handles(table_t& table, int entry_handle,
                                  std::span<int> next_entry_handles);

// The empty text when the handle is not in use.
void table_get_entry_string(table_t& table, int entry_hdl, std::span<char> entry_desc);

// Through the logger. The caller holds the table's lock.
void table_print_entry(const table_t& table, const table_entry_t& entry);

// Every entry, through the logger.
void table_print_entries(table_t& table);

// Every handle, on standard output.
void tables_print(rmt_table_t table_index);
