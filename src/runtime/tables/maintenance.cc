#include "runtime/instance.h"
#include "runtime/tables/table.h"

int table_add_entry(table_t& table, const table_entry_t& entry) {
  RMT_LOG(VERBOSE, "%s: adding entry\n", table.name);
  if (entry.prefix_width < 0 || entry.prefix_width > TABLE_KEY_BITS) {
    RMT_LOG(WARN, "Invalid prefix length %d in %s\n", entry.prefix_width, table.name);
    return NO_ENTRY;
  }

  const std::lock_guard guard(table.lock);
  const int handle = get_and_set_index(table);
  if (handle == NO_ENTRY) {
    // A freed handle can be used again at once, so none is ever dirty.
    RMT_LOG(WARN, "Table full. %d used entries, %d dirty entries\n",
            static_cast<int>(table.jarray_used.count()), 0);
    return NO_ENTRY;
  }
  RMT_LOG(TRACE, "empty index: %d\n", handle);

  table_entry_t& slot = table.entries_array[handle];
  slot = entry;
  if (table.type == RMT_TABLE_TYPE_EXACT) {
    util_hashlin_insert(table.hash_table, slot.node, &slot, table_key_hash(slot.key));
  } else {
    cheap_trie_insert(*table.trie, slot.key, slot.prefix_width, &slot);
  }
  if (rmt_log_enabled(P4_LOG_LEVEL_TRACE)) table_print_entry(table, slot);
  return handle;
}

int table_delete_entry(table_t& table, int entry_index) {
  RMT_LOG(VERBOSE, "Deleting entry %d in %s\n", entry_index, table.name);
  const std::lock_guard guard(table.lock);
  if (!test_index(table.jarray_used, entry_index)) {
    RMT_LOG(WARN, "Invalid entry index %d in %s\n", entry_index, table.name);
    return 1;
  }

  table_entry_t& slot = table.entries_array[entry_index];
  if (table.type == RMT_TABLE_TYPE_EXACT) {
    util_hashlin_remove_existing(table.hash_table, slot.node);
  } else if (cheap_trie_find(*table.trie, slot.key, slot.prefix_width) == &slot) {
    // Otherwise a newer entry has taken the prefix over, and must keep it.
    cheap_trie_delete(*table.trie, slot.key, slot.prefix_width);
  }
  unset_index(table, entry_index);
  return 0;
}

int table_modify_entry(table_t& table, int entry_index, int action_id,
                       const action_data_t& action_data) {
  RMT_LOG(VERBOSE, "%s: modifying entry\n", table.name);
  const std::lock_guard guard(table.lock);
  if (!test_index(table.jarray_used, entry_index)) return -1;
  table_entry_t& slot = table.entries_array[entry_index];
  slot.action_id = action_id;
  slot.action_data = action_data;
  return 0;
}

int table_set_default(table_t& table, int action_id, const action_data_t& action_data) {
  RMT_LOG(VERBOSE, "%s: setting default action\n", table.name);
  const std::lock_guard guard(table.lock);
  table.default_action_id = action_id;
  table.default_action_data = action_data;
  return 0;
}
