#include "runtime/phv/carried_fields.h"

#include <span>
#include <utility>

#include "util/check.h"

void metadata_recirc_add_field(metadata_recirc_set_t& set, rmt_field_instance_t field) {
  if (!std::exchange(set.fields_valid[field], true)) ++set.validity_count;
}

void metadata_recirc_remove_field(metadata_recirc_set_t& set, rmt_field_instance_t field) {
  if (std::exchange(set.fields_valid[field], false)) --set.validity_count;
}

void metadata_recirc_add_header(metadata_recirc_set_t& set, rmt_header_instance_t hdr) {
  for (const rmt_field_info_t& field : rmt_header_fields(hdr)) {
    metadata_recirc_add_field(set, field.id);
  }
}

carried_list_t metadata_recirc_digest(const metadata_recirc_set_t& set) {
  carried_list_t list{set.validity_count};
  for (int id = 0; id < RMT_FIELD_INSTANCE_COUNT; ++id) {
    if (set.fields_valid[id]) list.push_back(id);
  }
  return list;
}

metadata_recirc_set_t metadata_recirc_init(const carried_list_t& data) {
  TSW_CHECK(!data.empty());
  metadata_recirc_set_t set;
  for (const int id : std::span(data).subspan(1)) {
    TSW_CHECK(id >= 0 && id < RMT_FIELD_INSTANCE_COUNT);
    metadata_recirc_add_field(set, static_cast<rmt_field_instance_t>(id));
  }
  TSW_CHECK(set.validity_count == data.front());
  return set;
}
