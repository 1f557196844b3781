// The program's one calculation: the Internet checksum of the IPv4 header. Each header vector has
// a scratch buffer of its own, so the pipeline threads need no lock.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/phv/phv.h"

// In the form in which the header buffer holds the field.
using calculation_result_t = std::array<uint8_t, PHV_WORD_SIZE>;

void calculations_init();

// Packs the header without its checksum field, followed by its options if the frame holds them
// all. Returns the length.
size_t build_input_ipv4_checksum(const phv_data_t& phv, uint8_t* buffer);

calculation_result_t calculations_ipv4_checksum(const phv_data_t& phv);

// The checksum of RFC 1071, in network byte order.
uint16_t csum16(bytes_view_t buf);
