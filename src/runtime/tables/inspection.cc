#include <algorithm>
#include <cstdio>
#include <shared_mutex>

#include "runtime/instance.h"
#include "runtime/tables/table.h"
#include "tsw/pd.h"
#include "util/check.h"

namespace {

void describe(const table_t& table, const table_entry_t& entry, text_writer_t& text) {
  text.print("\tkey:\n\t\t");
  text.print_value(rmt_fields[table.key_field].name, entry.key);
  text.print("\n");
  if (table.type == RMT_TABLE_TYPE_LPM) {
    text.print("\tprefix_length:\n\t\t%d\n", entry.prefix_width);
  }
  const ActionFn action = table.actions[entry.action_id];
  const char* const name = action_get_name(action);
  text.print("\taction:\n\t\t%s\n", name ? name : "");
  text.print("\taction data:\n\t\t");
  action_dump_action_data(action, entry.action_data, text);
}

template <typename Visit>
void for_each_handle(const table_t& table, Visit visit) {
  const judy_set_t& used = table.jarray_used;
  for (auto handle = used.first(); handle; handle = used.next(*handle)) visit(*handle);
}

}  // namespace

int table_get_first_entry_handle(table_t& table) {
  const std::lock_guard guard(table.lock);
  const std::optional<uint64_t> first = table.jarray_used.first();
  return first ? static_cast<int>(*first) : NO_ENTRY;
}

void table_get_next_entry_handles(table_t& table, int entry_handle,
                                  std::span<int> next_entry_handles) {
  std::fill(next_entry_handles.begin(), next_entry_handles.end(), NO_ENTRY);
  const std::lock_guard guard(table.lock);
  for (int& slot : next_entry_handles) {
    const std::optional<uint64_t> next = table.jarray_used.next(int64_t{entry_handle});
    if (!next) break;
    slot = entry_handle = static_cast<int>(*next);
  }
}

void table_get_entry_string(table_t& table, int entry_hdl, std::span<char> entry_desc) {
  text_writer_t text(entry_desc);
  const std::lock_guard guard(table.lock);
  if (test_index(table.jarray_used, entry_hdl)) {
    describe(table, table.entries_array[entry_hdl], text);
  }
}

void table_print_entry(const table_t& table, const table_entry_t& entry) {
  char description[P4_PD_ENTRY_TEXT_SIZE];
  text_writer_t text(description);
  describe(table, entry, text);
  // One call, so that other threads' lines do not land inside the entry.
  RMT_PRINT("\n**********\nentry at index %d:\n%s\n**********\n\n",
            table_entry_handle(table, entry), description);
}

void table_print_entries(table_t& table) {
  RMT_PRINT("PRINTING ENTRIES FOR TABLE %s\n\n", table.name);
  const std::lock_guard guard(table.lock);
  for_each_handle(table,
                  [&](uint64_t handle) { table_print_entry(table, table.entries_array[handle]); });
}

void tables_print(rmt_table_t table_index) {
  TSW_CHECK(table_index > RMT_TABLE_NONE && table_index < RMT_TABLE_COUNT);
  table_t& table = tables_array[table_index];
  std::printf("Printing table %s\n", table.name);
  const std::shared_lock guard(table.lock);
  for_each_handle(table, [](unsigned long handle) { std::printf("entry at %lu\n", handle); });
}
