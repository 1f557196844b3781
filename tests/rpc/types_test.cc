#include <gmock/gmock.h>
#include <thrift/TToString.h>

#include <set>

#include "idl/cpp/fingerprints.h"
#include "p4_pd_rpc_types.h"
#include "res_types.h"

namespace {

using namespace p4_pd_rpc;
using namespace res_pd_rpc;
using apache::thrift::to_string;

template <typename... Structures>
std::string shared_fingerprint() {
  const std::set<fingerprint_t> binary{binary_fingerprint<Structures>...};
  const std::set<std::string> ascii{ascii_fingerprint<Structures>...};
  EXPECT_EQ(binary.size(), 1u);
  EXPECT_THAT(ascii, testing::ElementsAre(testing::MatchesRegex("[0-9A-F]{32}")));
  return *ascii.begin();
}

TEST(RpcTypes, FingerprintsTellTheEightLayoutsApart) {
  const std::set<std::string> distinct{
      shared_fingerprint<DevTarget_t, tarpon_check_packet_to_internet_match_spec_t,
                         tarpon_ipv4_lpm_match_spec_t, tarpon_set_nhop_action_spec_t>(),
      shared_fingerprint<tarpon_outgoing_src_replacement_match_spec_t,
                         tarpon_incoming_dst_replacement_match_spec_t, tarpon_forward_match_spec_t,
                         tarpon_change_packet_dst_ip_action_spec_t,
                         tarpon_change_packet_source_ip_action_spec_t>(),
      shared_fingerprint<tarpon_check_packet_from_intranet_match_spec_t,
                         tarpon_send_frame_match_spec_t>(),
      shared_fingerprint<tarpon_set_dmac_action_spec_t, tarpon_rewrite_mac_action_spec_t>(),
      shared_fingerprint<tarpon_packets_meter_spec_t, tarpon_bytes_meter_spec_t>(),
      shared_fingerprint<PktGenAppCfg_t>(),
      shared_fingerprint<tarpon_counter_value_t>(),
      shared_fingerprint<tarpon_counter_flags_t>(),
  };
  EXPECT_EQ(distinct.size(), 8u);
}

TEST(RpcTypes, PrintTheirFieldsAsNumbers) {
  PktGenAppCfg_t cfg;
  cfg.__set_trigger_type(PktGenTriggerType_t::PORT_DOWN);
  cfg.__set_length(-1);
  EXPECT_EQ(to_string(cfg),
            "PktGenAppCfg_t(trigger_type=2, batch_count=0, pkt_count=0, pattern_key=0, "
            "pattern_msk=0, timer=0, ibg=0, ibg_jitter=0, ipg=0, ipg_jitter=0, src_port=0, "
            "src_port_inc=0, buffer_offset=0, length=-1)");
  EXPECT_EQ(to_string(DevTarget_t()), "DevTarget_t(dev_id=0, dev_pipe_id=0)");
  EXPECT_STREQ(_P4LogLevel_t_VALUES_TO_NAMES.at(6), "P4_LOG_LEVEL_TRACE");
}

}  // namespace
