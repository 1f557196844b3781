// The table engine's operations under their per-table names, and the conditions between tables.
#pragma once

#include "runtime/tables/table.h"

// As in tables_read_bytes_counter_hit_forward.
#define DEFINE_COUNTER_READ(table, unit, outcome)                                           \
  inline uint64_t tables_read_##unit##_counter_##outcome##_##table() {                      \
    return table_read_counters(tables_array[RMT_TABLE_##table]).counter_##outcome##_##unit; \
  }

// As in forward_entry_t, tables_apply_forward, tables_add_entry_forward and
// tables_forward_get_entry_string.
#define DEFINE_TABLE_OPERATIONS(table, ...)                                                    \
  using table##_entry_t = table_entry_t;                                                       \
  inline void tables_apply_##table(phv_data_t& phv) {                                          \
    table_apply(tables_array[RMT_TABLE_##table], phv);                                         \
  }                                                                                            \
  inline int tables_add_entry_##table(const table##_entry_t& entry) {                          \
    return table_add_entry(tables_array[RMT_TABLE_##table], entry);                            \
  }                                                                                            \
  inline int tables_delete_entry_##table(int entry_index) {                                    \
    return table_delete_entry(tables_array[RMT_TABLE_##table], entry_index);                   \
  }                                                                                            \
  inline int tables_modify_entry_##table(int entry_index, int action_id,                       \
                                         const action_data_t& data) {                          \
    return table_modify_entry(tables_array[RMT_TABLE_##table], entry_index, action_id, data);  \
  }                                                                                            \
  inline int tables_set_default_##table(int action_id, const action_data_t& data) {            \
    return table_set_default(tables_array[RMT_TABLE_##table], action_id, data);                \
  }                                                                                            \
  inline int tables_##table##_get_first_entry_handle() {                                       \
    return table_get_first_entry_handle(tables_array[RMT_TABLE_##table]);                      \
  }                                                                                            \
  inline void tables_##table##_get_next_entry_handles(int entry_handle, std::span<int> next) { \
    table_get_next_entry_handles(tables_array[RMT_TABLE_##table], entry_handle, next);         \
  }                                                                                            \
  inline void tables_##table##_get_entry_string(int entry_hdl, std::span<char> entry_desc) {   \
    table_get_entry_string(tables_array[RMT_TABLE_##table], entry_hdl, entry_desc);            \
  }                                                                                            \
  inline void tables_print_entries_##table() {                                                 \
    table_print_entries(tables_array[RMT_TABLE_##table]);                                      \
  }                                                                                            \
  TARPON_COUNTERS(DEFINE_COUNTER_READ, table)
TARPON_TABLES(DEFINE_TABLE_OPERATIONS)
#undef DEFINE_TABLE_OPERATIONS
#undef DEFINE_COUNTER_READ

// From the intranet to the internet: outgoing_src_replacement. Otherwise condition 1.
void tables_apply__condition_0(phv_data_t& phv);

// Neither from the intranet nor to the internet: incoming_dst_replacement. Otherwise ipv4_lpm.
void tables_apply__condition_1(phv_data_t& phv);
