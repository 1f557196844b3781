// The sets of fields that a cloned, resubmitted or recirculated packet takes along.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "runtime/phv/fields.h"

struct metadata_recirc_set_t {
  std::array<bool, RMT_FIELD_INSTANCE_COUNT> fields_valid{};
  int validity_count = 0;
};

// A set as it travels with a packet: the number of fields, then their ids in ascending order.
using carried_list_t = std::vector<int>;

// To the readers of a metadata block, no list stands for all fields.
using optional_list_t = std::optional<carried_list_t>;

inline metadata_recirc_set_t metadata_recirc_create() { return {}; }
inline void metadata_recirc_empty(metadata_recirc_set_t& set) { set = {}; }

inline int metadata_recirc_is_valid(const metadata_recirc_set_t& set, rmt_field_instance_t field) {
  return set.fields_valid[field];
}

void metadata_recirc_add_field(metadata_recirc_set_t& set, rmt_field_instance_t field);
void metadata_recirc_remove_field(metadata_recirc_set_t& set, rmt_field_instance_t field);
void metadata_recirc_add_header(metadata_recirc_set_t& set, rmt_header_instance_t hdr);

// From a set to its list, and back.
carried_list_t metadata_recirc_digest(const metadata_recirc_set_t& set);
metadata_recirc_set_t metadata_recirc_init(const carried_list_t& data);
