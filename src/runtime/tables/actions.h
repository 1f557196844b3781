// The actions of the P4 program. One runs on a pipeline thread, under its table's shared lock.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/phv/phv.h"
#include "runtime/tables/text.h"

// An action's parameters in order, in network byte order: six bytes for a MAC address and four
// for anything else. The bytes that are left over are zero.
using action_data_t = std::array<uint8_t, 8>;

using ActionFn = void (*)(phv_data_t& phv, const action_data_t& action_data);

// These two also decrement the TTL, which wraps from 0 to 255.
void action_set_packet_from_intranet(phv_data_t& phv, const action_data_t& action_data);
void action_set_packet_not_from_intranet(phv_data_t& phv, const action_data_t& action_data);

void action_set_packet_to_internet(phv_data_t& phv, const action_data_t& action_data);
void action_set_packet_not_to_internet(phv_data_t& phv, const action_data_t& action_data);
void action_change_packet_source_ip(phv_data_t& phv, const action_data_t& action_data);
void action_change_packet_dst_ip(phv_data_t& phv, const action_data_t& action_data);
void action_set_nhop(phv_data_t& phv, const action_data_t& action_data);
void action_set_dmac(phv_data_t& phv, const action_data_t& action_data);
void action_rewrite_mac(phv_data_t& phv, const action_data_t& action_data);
void action__drop(phv_data_t& phv, const action_data_t& action_data);

// Null when `fn` is not an action of the program.
const char* action_get_name(ActionFn fn);

// Writes each parameter with its name; nothing when `fn` is not an action of the program.
void action_dump_action_data(ActionFn fn, const action_data_t& data, text_writer_t& text);
