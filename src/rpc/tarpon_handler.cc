/*
 * Translates each RPC of the tarpon service into one call of the PD function with the matching
 * name. The table, action and counter macros expand into the methods of a single class, and most
 * of those bodies only log the method and forward to a function template. The templates convert
 * the Thrift structs through to_pd, to_pd_match and to_pd_action, then call the PD function they
 * were given. An action converts to an optional, and an empty one ends the request before the PD
 * library is touched. Nothing is kept between calls.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>

#include "rpc/handler_support.h"
#include "rpc/handlers.h"
#include "tsw/pd.h"

namespace {

using namespace p4_pd_rpc;
using res_pd_rpc::DevTarget_t;
using res_pd_rpc::SessionHandle_t;

// Stands in for a handle or a status when an action specification does not convert. The PD
// function has not been called then, so the tables are unchanged.
constexpr int32_t REFUSED = -1;

// Thrift has no unsigned integers, so ports and addresses arrive signed. The conversion works
// modulo 2^16 and keeps the bits: -1 becomes 65535. It has to happen here, because the braced
// initialisers below do not accept a signed variable for an unsigned member.
uint16_t bits(int16_t value) { return value; }
uint32_t bits(int32_t value) { return value; }

// The to_pd_match overloads differ only in the type of the specification, which is how add_entry
// finds the right one. A new table needs an overload here, or its add methods do not compile.
p4_pd_tarpon_check_packet_from_intranet_match_spec_t to_pd_match(
    const tarpon_check_packet_from_intranet_match_spec_t& spec) {
  return {bits(spec.standard_metadata_ingress_port)};
}

p4_pd_tarpon_check_packet_to_internet_match_spec_t to_pd_match(
    const tarpon_check_packet_to_internet_match_spec_t& spec) {
  // Members are filled by position, so this order has to follow the PD struct: the address, then
  // the prefix length.
  return {bits(spec.ipv4_dstAddr), bits(spec.ipv4_dstAddr_prefix_length)};
}

p4_pd_tarpon_outgoing_src_replacement_match_spec_t to_pd_match(
    const tarpon_outgoing_src_replacement_match_spec_t& spec) {
  return {bits(spec.ipv4_srcAddr)};
}

p4_pd_tarpon_incoming_dst_replacement_match_spec_t to_pd_match(
    const tarpon_incoming_dst_replacement_match_spec_t& spec) {
  return {bits(spec.ipv4_dstAddr)};
}

p4_pd_tarpon_ipv4_lpm_match_spec_t to_pd_match(const tarpon_ipv4_lpm_match_spec_t& spec) {
  return {bits(spec.ipv4_dstAddr), bits(spec.ipv4_dstAddr_prefix_length)};
}

p4_pd_tarpon_forward_match_spec_t to_pd_match(const tarpon_forward_match_spec_t& spec) {
  return {bits(spec.routing_metadata_nhop_ipv4)};
}

p4_pd_tarpon_send_frame_match_spec_t to_pd_match(const tarpon_send_frame_match_spec_t& spec) {
  return {bits(spec.standard_metadata_egress_port)};
}

// An action specification converts to nothing when its MAC address is too short.

template <typename PdSpec>
std::optional<PdSpec> with_address(const MacAddr_t& address) {
  p4_pd_mac_t mac;
  // Without this test copy_n would read past the end of a short address. A longer one is accepted,
  // and only its leading bytes are used.
  if (address.size() < mac.size()) return std::nullopt;
  std::copy_n(address.begin(), mac.size(), mac.begin());
  return PdSpec{mac};
}

std::optional<p4_pd_tarpon_change_packet_dst_ip_action_spec_t> to_pd_action(
    const tarpon_change_packet_dst_ip_action_spec_t& spec) {
  // The inner braces build the specification and the outer ones the optional around it. This
  // conversion cannot fail, but it returns an optional all the same, so that the templates below
  // can test and dereference every action alike.
  return {{bits(spec.action_new_dst_ipv4)}};
}

std::optional<p4_pd_tarpon_change_packet_source_ip_action_spec_t> to_pd_action(
    const tarpon_change_packet_source_ip_action_spec_t& spec) {
  return {{bits(spec.action_new_src_ipv4)}};
}

std::optional<p4_pd_tarpon_set_nhop_action_spec_t> to_pd_action(
    const tarpon_set_nhop_action_spec_t& spec) {
  // Filled by position: the next hop's address comes first, then the port.
  return {{bits(spec.action_nhop_ipv4), bits(spec.action_port)}};
}

auto to_pd_action(const tarpon_set_dmac_action_spec_t& spec) {
  // The PD type has to be spelled out, since with_address cannot deduce it from the address. The
  // result is empty when the address is too short.
  return with_address<p4_pd_tarpon_set_dmac_action_spec_t>(spec.action_dmac);
}

auto to_pd_action(const tarpon_rewrite_mac_action_spec_t& spec) {
  return with_address<p4_pd_tarpon_rewrite_mac_action_spec_t>(spec.action_smac);
}

// One function per family of methods. `pd_call` is the PD function of the method's name, and
// `action` is one converted action specification, or nothing for an action without parameters.

template <typename PdCall, typename Match, typename... Action>
EntryHandle_t add_entry(PdCall pd_call, SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt,
                        const Match& match_spec, const Action&... action) {
  // Tests that each optional holds a value. For an action without parameters the pack is empty,
  // and a fold of && over nothing is true, so such a request is never refused.
  if (!(action && ...)) return REFUSED;
  // Kept in a variable because the PD function takes its address.
  const auto pd_match_spec = to_pd_match(match_spec);
  p4_pd_entry_hdl_t pd_entry = 0;
  // The expansion &*action... yields a pointer to the specification inside the optional, or no
  // argument at all, so one template fits PD functions with and without action data. The optionals
  // are temporaries of the calling method and live until this template returns. The call's own
  // result is dropped: the caller gets the handle, or 0 if the call stored none.
  pd_call(sess_hdl, to_pd(dev_tgt), &pd_match_spec, &*action..., &pd_entry);
  return pd_entry;
}

template <typename PdCall, typename... Action>
int32_t modify_entry(PdCall pd_call, SessionHandle_t sess_hdl, int8_t dev_id, EntryHandle_t entry,
                     const Action&... action) {
  // As in add_entry: the check must come before the call below, which dereferences the optional.
  if (!(action && ...)) return REFUSED;
  // Changes an entry in place, so there is no new handle to report and the PD result is the
  // answer. The device is given by its id alone, without a pipe.
  return pd_call(sess_hdl, dev_id, entry, &*action...);
}

template <typename PdCall, typename... Action>
EntryHandle_t set_default(PdCall pd_call, SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt,
                          const Action&... action) {
  if (!(action && ...)) return REFUSED;
  p4_pd_entry_hdl_t pd_entry = 0;
  // The PD function wants somewhere to store a handle, but that handle is dropped. The answer is
  // the call's result, unlike in add_entry.
  return pd_call(sess_hdl, to_pd(dev_tgt), &*action..., &pd_entry);
}

template <typename PdCall>
int32_t first_handle(PdCall pd_call, SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt) {
  // The answer stays -1 if the PD function stores nothing.
  int index = -1;
  pd_call(sess_hdl, to_pd(dev_tgt), &index);
  return index;
}

// No answer is longer than the table's capacity, however many handles are asked for.
template <typename PdCall>
std::vector<int32_t> next_handles(PdCall pd_call, SessionHandle_t sess_hdl, int8_t dev_id,
                                  EntryHandle_t entry_hdl, int32_t n, int32_t capacity) {
  // A negative count would turn into a huge unsigned size in the vector's constructor. Thrown
  // before anything is allocated or the PD library is called.
  if (n < 0) throw std::bad_array_new_length();
  // The client chooses n, so this bounds the allocation: with a capacity of 512, a request for
  // 2000000000 handles allocates 512.
  n = std::min(n, capacity);
  std::vector<int32_t> handles(n);
  pd_call(sess_hdl, dev_id, entry_hdl, n, handles.data());
  // Cuts the list at the first negative handle. If the PD function stores 5, 9, -1 in four slots,
  // the answer is 5, 9. The vector starts out as zeros and 0 counts as a handle here, so the cut
  // depends on a negative value after the last real one.
  handles.erase(std::ranges::find_if(handles, [](int32_t handle) { return handle < 0; }),
                handles.end());
  return handles;
}

template <typename PdCall>
std::string entry_text(PdCall pd_call, SessionHandle_t sess_hdl, int8_t dev_id,
                       EntryHandle_t entry_hdl) {
  // Zeroed, so the text is empty if the PD function writes nothing.
  std::array<char, P4_PD_ENTRY_TEXT_SIZE> entry{};
  pd_call(sess_hdl, dev_id, entry_hdl, entry.data(), entry.size());
  // The length is bounded by the buffer, so text that fills it without a terminator is still read
  // only up to its end.
  return {entry.data(), strnlen(entry.data(), entry.size())};
}

// As in forward_table_add_with_set_dmac, forward_table_modify_with_set_dmac and
// forward_set_default_action_set_dmac. The last argument is the type of action_spec, if any.
#define ACTION_METHODS(table, action, ...)                                                        \
  EntryHandle_t table##_table_add_with_##action(                                                  \
      SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt,                                       \
      const tarpon_##table##_match_spec_t& match_spec __VA_OPT__(, __VA_ARGS__ action_spec))      \
      override {                                                                                  \
    announce();                                                                                   \
    return add_entry(p4_pd_tarpon_##table##_table_add_with_##action, sess_hdl, dev_tgt,           \
                     match_spec __VA_OPT__(, to_pd_action(action_spec)));                         \
  }                                                                                               \
  int32_t table##_table_modify_with_##action(                                                     \
      SessionHandle_t sess_hdl, int8_t dev_id,                                                    \
      EntryHandle_t entry __VA_OPT__(, __VA_ARGS__ action_spec)) override {                       \
    announce();                                                                                   \
    return modify_entry(p4_pd_tarpon_##table##_table_modify_with_##action, sess_hdl, dev_id,      \
                        entry __VA_OPT__(, to_pd_action(action_spec)));                           \
  }                                                                                               \
  EntryHandle_t table##_set_default_action_##action(                                              \
      SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt __VA_OPT__(, __VA_ARGS__ action_spec)) \
      override {                                                                                  \
    announce();                                                                                   \
    return set_default(p4_pd_tarpon_##table##_set_default_action_##action, sess_hdl,              \
                       dev_tgt __VA_OPT__(, to_pd_action(action_spec)));                          \
  }
// Passes no type, so every __VA_OPT__ part of ACTION_METHODS disappears and the methods have no
// action_spec. The id is not needed, because the PD functions are chosen by name.
#define ACTION(table, id, action) ACTION_METHODS(table, action)
// Builds the type of action_spec from the action's name, so that name must match the struct in the
// Thrift interface. The type also switches on the __VA_OPT__ parts, which add the parameter and
// its conversion.
#define DATA_ACTION(table, id, action) \
  ACTION_METHODS(table, action, const tarpon_##action##_action_spec_t&)

// As in forward_table_read_bytes_counter_hit.
#define COUNTER(table, unit, outcome)                                                              \
  int64_t table##_table_read_##unit##_counter_##outcome(SessionHandle_t sess_hdl,                  \
                                                        const DevTarget_t& dev_tgt) override {     \
    announce();                                                                                    \
    return p4_pd_tarpon_##table##_table_read_##unit##_counter_##outcome(sess_hdl, to_pd(dev_tgt)); \
  }

// As in forward_table_delete, forward_get_first_entry_handle, forward_get_next_entry_handles and
// forward_get_entry.
#define TABLE(table, kind, key_field, capacity, next)                                          \
  int32_t table##_table_delete(SessionHandle_t sess_hdl, int8_t dev_id, EntryHandle_t entry)   \
      override {                                                                               \
    announce();                                                                                \
    return p4_pd_tarpon_##table##_table_delete(sess_hdl, dev_id, entry);                       \
  }                                                                                            \
  int32_t table##_get_first_entry_handle(SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt) \
      override {                                                                               \
    announce();                                                                                \
    return first_handle(p4_pd_tarpon_##table##_get_first_entry_handle, sess_hdl, dev_tgt);     \
  }                                                                                            \
  void table##_get_next_entry_handles(std::vector<int32_t>& next_entry_handles,                \
                                      SessionHandle_t sess_hdl, int8_t dev_id,                 \
                                      EntryHandle_t entry_hdl, int32_t n) override {           \
    announce();                                                                                \
    next_entry_handles = next_handles(p4_pd_tarpon_##table##_get_next_entry_handles, sess_hdl, \
                                      dev_id, entry_hdl, n, capacity);                         \
  }                                                                                            \
  void table##_get_entry(std::string& entry_str, SessionHandle_t sess_hdl, int8_t dev_id,      \
                         EntryHandle_t entry_hdl, bool) override {                             \
    announce();                                                                                \
    entry_str = entry_text(p4_pd_tarpon_##table##_get_entry, sess_hdl, dev_id, entry_hdl);     \
  }                                                                                            \
  TARPON_COUNTERS(COUNTER, table)

// Every method overrides one of tarponIf. A table or action missing from the list below leaves the
// class abstract, and one that the interface lacks fails on override, so a mismatch between the
// two shows when compiling.
class tarponHandler : public virtual tarponIf {
 public:
  // Expands to the methods of all tables and actions in the list. The capacity given for a table
  // becomes the bound in next_handles, and TABLE also adds that table's counter readers through
  // TARPON_COUNTERS.
  TARPON_PROGRAM(TABLE, ACTION, DATA_ACTION)

  int32_t clean_all(SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt) override {
    // The method's name comes from a default argument, which is evaluated where announce is
    // called. The call therefore belongs in the method itself; inside a template such as add_entry
    // it would log the template's name.
    announce();
    // The pipe id is reduced to 16 unsigned bits on the way, so -1 arrives as 65535.
    return p4_pd_tarpon_clean_all(sess_hdl, to_pd(dev_tgt));
  }

  int32_t tables_clean_all(SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt) override {
    announce();
    return p4_pd_tarpon_tables_clean_all(sess_hdl, to_pd(dev_tgt));
  }

  // The mirroring calls pass neither session nor device: mirror_id alone selects the mapping.
  int32_t mirroring_mapping_add(int32_t mirror_id, int32_t egress_port) override {
    announce();
    return p4_pd_tarpon_mirroring_mapping_add(mirror_id, egress_port);
  }

  int32_t mirroring_mapping_delete(int32_t mirror_id) override {
    announce();
    return p4_pd_tarpon_mirroring_mapping_delete(mirror_id);
  }

  int32_t mirroring_mapping_get_egress_port(int32_t mirror_id) override {
    announce();
    return p4_pd_tarpon_mirroring_mapping_get_egress_port(mirror_id);
  }

  // Controllers send microseconds, whatever the argument is called.
  void set_learning_timeout(SessionHandle_t sess_hdl, int8_t dev_id, int32_t msecs) override {
    // Passed on unscaled. Multiplying by 1000, as the argument's name suggests, would make
    // timeouts a thousand times too long.
    p4_pd_tarpon_set_learning_timeout(sess_hdl, dev_id, msecs);
  }
};

}  // namespace

std::shared_ptr<tarponIf> make_tarpon_handler() { return std::make_shared<tarponHandler>(); }
