// Turns a header vector back into bytes: a frame, a metadata block or a digest.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/packet.h"
#include "runtime/phv/metadata.h"
#include "runtime/phv/phv.h"

inline constexpr int DIGEST_BUFFER_SIZE = 1500;

// Chosen fields of one egress clone, on their way to a coalescing mirror session.
struct pkt_digest_t {
  std::array<uint8_t, DIGEST_BUFFER_SIZE> buffer{};
  uint16_t length = 0;
  int mirror_id = 0;
};

using DeparseFn = frame_t (*)(const phv_data_t& phv);

// The valid headers, then the payload. The frame that was parsed must still be alive.
frame_t deparser_produce_pkt(const phv_data_t& phv);

// Both metadata headers, valid or not.
metadata_block_t deparser_produce_metadata(const phv_data_t& phv);

// The listed fields in ascending order, each aligned to the left in a whole number of bytes.
void deparser_extract_digest(const phv_data_t& phv, const carried_list_t& metadata_recirc,
                             pkt_digest_t& digest);

// "0A:1B:2C" and a line end, on standard output.
void print_pkt(bytes_view_t pkt);
