#include "runtime/tables/actions.h"

#include "runtime/instance.h"
#include "runtime/tables/primitives.h"
#include "tsw/pd.h"

namespace {

constexpr size_t MAC_SIZE = sizeof(p4_pd_mac_t);

struct action_param_t {
  const char* name = nullptr;
  size_t size = 0;
};

struct action_info_t {
  ActionFn fn;
  const char* name;
  std::array<action_param_t, 2> params = {};
};

constexpr action_info_t action_names[] = {
    {action_set_packet_to_internet, "set_packet_to_internet"},
    {action_change_packet_dst_ip, "change_packet_dst_ip", {{{"new_dst_ipv4", PHV_WORD_SIZE}}}},
    {action_set_packet_not_to_internet, "set_packet_not_to_internet"},
    {action_set_nhop, "set_nhop", {{{"nhop_ipv4", PHV_WORD_SIZE}, {"port", PHV_WORD_SIZE}}}},
    {action_set_packet_not_from_intranet, "set_packet_not_from_intranet"},
    {action_set_dmac, "set_dmac", {{{"dmac", MAC_SIZE}}}},
    {action_change_packet_source_ip,
     "change_packet_source_ip",
     {{{"new_src_ipv4", PHV_WORD_SIZE}}}},
    {action__drop, "_drop"},
    {action_rewrite_mac, "rewrite_mac", {{{"smac", MAC_SIZE}}}},
    {action_set_packet_from_intranet, "set_packet_from_intranet"},
};

constexpr uint8_t ZERO[] = {0, 0, 0, 0};
constexpr uint8_t ONE[] = {0, 0, 0, 1};
constexpr uint8_t ALL_ONES[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

const action_info_t* find_action(ActionFn fn) {
  for (const action_info_t& action : action_names) {
    if (action.fn == fn) return &action;
  }
  return nullptr;
}

void trace(ActionFn fn, const action_data_t& data) {
  if (!rmt_log_enabled(P4_LOG_LEVEL_TRACE)) return;
  RMT_PRINT("action %s\n", action_get_name(fn));
  char buffer[P4_PD_ENTRY_TEXT_SIZE];
  text_writer_t text(buffer);
  action_dump_action_data(fn, data, text);
  if (buffer[0] != '\0') RMT_PRINT("action data:\n\t%s\n", buffer);
}

// Sets a field to the first bytes of `value`.
void assign(phv_data_t& phv, rmt_field_instance_t field, bytes_view_t value) {
  const int size = rmt_field_byte_width_phv(field);
  MODIFY_FIELD_GENERIC(phv, field, size, value.first(size), ALL_ONES);
}

// Adding all ones subtracts one at the field's width.
void decrement_ttl(phv_data_t& phv) {
  ADD_TO_FIELD_GENERIC(phv, RMT_FIELD_INSTANCE_ipv4_ttl, PHV_WORD_SIZE, ALL_ONES);
}

}  // namespace

void action_set_packet_from_intranet(phv_data_t& phv, const action_data_t& action_data) {
  trace(action_set_packet_from_intranet, action_data);
  assign(phv, RMT_FIELD_INSTANCE_routing_metadata_packet_from_intranet, ONE);
  decrement_ttl(phv);
}

void action_set_packet_not_from_intranet(phv_data_t& phv, const action_data_t& action_data) {
  trace(action_set_packet_not_from_intranet, action_data);
  assign(phv, RMT_FIELD_INSTANCE_routing_metadata_packet_from_intranet, ZERO);
  decrement_ttl(phv);
}

void action_set_packet_to_internet(phv_data_t& phv, const action_data_t& action_data) {
  trace(action_set_packet_to_internet, action_data);
  assign(phv, RMT_FIELD_INSTANCE_routing_metadata_packet_to_internet, ONE);
}

void action_set_packet_not_to_internet(phv_data_t& phv, const action_data_t& action_data) {
  trace(action_set_packet_not_to_internet, action_data);
  assign(phv, RMT_FIELD_INSTANCE_routing_metadata_packet_to_internet, ZERO);
}

void action_change_packet_source_ip(phv_data_t& phv, const action_data_t& action_data) {
  trace(action_change_packet_source_ip, action_data);
  assign(phv, RMT_FIELD_INSTANCE_ipv4_srcAddr, action_data);
}

void action_change_packet_dst_ip(phv_data_t& phv, const action_data_t& action_data) {
  trace(action_change_packet_dst_ip, action_data);
  assign(phv, RMT_FIELD_INSTANCE_ipv4_dstAddr, action_data);
}

void action_set_nhop(phv_data_t& phv, const action_data_t& action_data) {
  trace(action_set_nhop, action_data);
  assign(phv, RMT_FIELD_INSTANCE_routing_metadata_nhop_ipv4, action_data);
  assign(phv, RMT_FIELD_INSTANCE_standard_metadata_egress_spec,
         std::span(action_data).subspan(PHV_WORD_SIZE));
}

void action_set_dmac(phv_data_t& phv, const action_data_t& action_data) {
  trace(action_set_dmac, action_data);
  assign(phv, RMT_FIELD_INSTANCE_ethernet_dstAddr, action_data);
}

void action_rewrite_mac(phv_data_t& phv, const action_data_t& action_data) {
  trace(action_rewrite_mac, action_data);
  assign(phv, RMT_FIELD_INSTANCE_ethernet_srcAddr, action_data);
}

void action__drop(phv_data_t& phv, const action_data_t& action_data) {
  trace(action__drop, action_data);
  DROP(phv);
}

const char* action_get_name(ActionFn fn) {
  const action_info_t* const action = find_action(fn);
  return action ? action->name : nullptr;
}

void action_dump_action_data(ActionFn fn, const action_data_t& data, text_writer_t& text) {
  const action_info_t* const action = find_action(fn);
  if (!action) return;
  bytes_view_t rest = data;
  for (const action_param_t& param : action->params) {
    if (param.name) text.print_value(param.name, rest.first(param.size));
    rest = rest.subspan(param.size);
  }
}
