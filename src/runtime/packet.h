// A packet in flight. Whoever holds one owns its frame.
#pragma once

#include <cstdint>
#include <vector>

// Why a packet exists; the value of standard_metadata.instance_type.
enum pkt_instance_type_t {
  PKT_INSTANCE_TYPE_NORMAL,
  PKT_INSTANCE_TYPE_INGRESS_CLONE,
  PKT_INSTANCE_TYPE_EGRESS_CLONE,
  PKT_INSTANCE_TYPE_COALESCED,
  PKT_INSTANCE_TYPE_INGRESS_RECIRC,
  PKT_INSTANCE_TYPE_REPLICATION,
  PKT_INSTANCE_TYPE_RESUBMIT,
};

using frame_t = std::vector<uint8_t>;

struct buffered_pkt_t {
  pkt_instance_type_t instance_type = PKT_INSTANCE_TYPE_NORMAL;
  frame_t pkt_data;
  uint64_t pkt_id = 0;
};

// The egress specification that means no port at all.
inline constexpr uint32_t EGRESS_SPEC_DROP = 511;

// The pipeline threads of each direction. Port p is served by pipeline p modulo this.
inline constexpr int PIPELINE_COUNT = 8;
