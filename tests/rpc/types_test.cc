#include <gmock/gmock.h>
#include <thrift/TToString.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <functional>
#include <set>

#include "idl/cpp/connection.h"
#include "idl/cpp/fingerprints.h"
#include "p4_pd_rpc_types.h"
#include "res_types.h"
#include "support/bytes.h"

namespace {

using namespace p4_pd_rpc;
using namespace res_pd_rpc;
using apache::thrift::TApplicationException;
using apache::thrift::to_string;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TProtocol;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TMemoryBuffer;

// A binary protocol over bytes in memory.
struct wire_t {
  explicit wire_t(const bytes_t& bytes = {})
      : buffer(std::make_shared<TMemoryBuffer>()), protocol(buffer) {
    if (!bytes.empty()) buffer->write(bytes.data(), bytes.size());
  }

  bytes_t written() const {
    const std::string text = buffer->getBufferAsString();
    return bytes_t(text.begin(), text.end());
  }

  std::shared_ptr<TMemoryBuffer> buffer;
  TBinaryProtocol protocol;
};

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

// Thrift declares no setter of a result that it defines.
template <typename Result, typename Value>
Result set_result(const Value& value) {
  Result result;
  result.success = value;
  result.__isset.success = true;
  return result;
}

// Each with the bytes that it must write, whatever the IDL says.
TEST(RpcTypes, WriteTheirFixedBytes) {
  DevTarget_t target;
  target.dev_id = 1;
  target.dev_pipe_id = 2;
  tarpon_set_dmac_action_spec_t dmac;
  dmac.action_dmac = std::string("\0abcdefghi", 10);
  const int32_t mirror_id = 5, egress_port = 3, session = 1, msecs = 2000, zero = 0;
  const int8_t device = 0;
  const bool yes = true, no = false;
  const struct {
    std::string what;
    std::function<uint32_t(TProtocol*)> write;
    std::string bytes;
  } cases[] = {
      {"a device target", [&](auto out) { return target.write(out); },
       "080001 00000001 060002 0002 00"},
      {"a default key", [](auto out) { return tarpon_ipv4_lpm_match_spec_t().write(out); },
       "080001 00000000 060002 0000 00"},
      {"an address of 10 bytes", [&](auto out) { return dmac.write(out); },
       "0b0001 0000000a 00616263646566676869 00"},
      {"a call without a session",
       [&](auto out) {
         tarpon_mirroring_mapping_add_pargs call;
         call.mirror_id = &mirror_id;
         call.egress_port = &egress_port;
         return call.write(out);
       },
       "080001 00000005 080002 00000003 00"},
      {"a call with a device byte",
       [&](auto out) {
         tarpon_set_learning_timeout_pargs call;
         call.sess_hdl = &session;
         call.dev_id = &device;
         call.msecs = &msecs;
         return call.write(out);
       },
       "080001 00000001 030002 00 080003 000007d0 00"},
      {"a result of -1",
       [](auto out) { return set_result<tarpon_ipv4_lpm_table_delete_result>(-1).write(out); },
       "080000 ffffffff 00"},
      {"a result not set",
       [](auto out) {
         tarpon_ipv4_lpm_table_delete_result result;
         result.success = -1;
         return result.write(out);
       },
       "00"},
      {"a counter",
       [](auto out) {
         return set_result<tarpon_forward_table_read_bytes_counter_miss_result>(1).write(out);
       },
       "0a0000 0000000000000001 00"},
      {"a list",
       [](auto out) {
         return set_result<tarpon_send_frame_get_next_entry_handles_result>(std::vector{5, 6, 7})
             .write(out);
       },
       "0f0000 08 00000003 00000005 00000006 00000007 00"},
      {"an empty list",
       [](auto out) {
         return set_result<tarpon_send_frame_get_next_entry_handles_result>(std::vector<int32_t>{})
             .write(out);
       },
       "0f0000 08 00000000 00"},
      {"an empty text",
       [](auto out) {
         return set_result<tarpon_forward_get_entry_result>(std::string()).write(out);
       },
       "0b0000 00000000 00"},
      {"no result", [](auto out) { return tarpon_set_learning_timeout_result().write(out); }, "00"},
      {"a call without arguments",
       [](auto out) { return conn_mgr_pd_rpc::conn_mgr_init_pargs().write(out); }, "00"},
      {"a call with flags",
       [&](auto out) {
         conn_mgr_pd_rpc::conn_mgr_begin_txn_pargs call;
         call.sess_hdl = &session;
         call.isAtomic = &yes;
         call.isHighPri = &no;
         return call.write(out);
       },
       "080001 00000001 020002 01 020003 00 00"},
      {"a session",
       [](auto out) {
         return set_result<conn_mgr_pd_rpc::conn_mgr_client_init_result>(3).write(out);
       },
       "080000 00000003 00"},
      {"a device port",
       [&](auto out) {
         devport_mgr_pd_rpc::devport_mgr_devport_mgr_remove_port_pargs call;
         call.dev_id = &zero;
         call.port_id = &egress_port;
         return call.write(out);
       },
       "080001 00000000 080002 00000003 00"},
  };
  for (const auto& [what, write, bytes] : cases) {
    wire_t wire;
    const uint32_t count = write(&wire.protocol);
    EXPECT_EQ(wire.written(), hex(bytes)) << what;
    EXPECT_EQ(count, hex(bytes).size()) << what;
  }
}

TEST(RpcTypes, RequireEveryFieldAndSkipTheRest) {
  const struct {
    std::string what, bytes;
    bool complete;
  } cases[] = {
      {"in order", "080001 00000001 060002 0002 00", true},
      {"in the other order", "060002 0002 080001 00000001 00", true},
      {"with another field", "080001 00000001 080003 00000009 060002 0002 00", true},
      {"twice", "080001 00000007 060002 0002 080001 00000001 00", true},
      {"of another type", "080001 00000001 080002 00000002 00", false},
      {"empty", "00", false},
  };
  for (const auto& [what, bytes, complete] : cases) {
    wire_t wire(hex(bytes));
    DevTarget_t target;
    if (complete) {
      EXPECT_EQ(target.read(&wire.protocol), hex(bytes).size()) << what;
      EXPECT_EQ(target.dev_id, 1) << what;
      EXPECT_EQ(target.dev_pipe_id, 2) << what;
    } else {
      try {
        target.read(&wire.protocol);
        ADD_FAILURE() << what;
      } catch (const TProtocolException& error) {
        EXPECT_EQ(error.getType(), TProtocolException::INVALID_DATA) << what;
        EXPECT_EQ(wire.buffer->available_read(), 0u) << what << ": read to its end";
      }
    }
  }

  bytes_t cfg_fields = hex("080001 00000007");
  for (int id = 2; id <= 14; ++id)
    cfg_fields = cfg_fields + hex("08") + big_endian(id, 2) + bytes_t(4);
  wire_t cfg_wire(cfg_fields + hex("00"));
  PktGenAppCfg_t cfg;
  cfg.read(&cfg_wire.protocol);
  EXPECT_EQ(cfg.trigger_type, 7) << "not one of the trigger types";
}

// How a client takes the replies that a server could send it. Sequence ids are not compared.
TEST(RpcClients, TakeTheirResultsOrThrow) {
  const auto reply = [](const std::string& name, int type, const std::string& body) {
    return hex("8001") + big_endian(type, 2) + big_endian(name.size(), 4) + text_bytes(name) +
           hex("00000009") + hex(body);
  };
  const auto text_of = [](const std::vector<int32_t>& handles) {
    std::string text;
    for (const int32_t handle : handles) text += std::to_string(handle) + " ";
    return text;
  };
  const struct {
    bytes_t reply;
    std::function<std::string(rpc_connection_t&)> call;
    std::string result;
  } cases[] = {
      {reply("tables_clean_all", 2, "00"),
       [](auto& rpc) { return std::to_string(rpc.tarpon.recv_tables_clean_all()); },
       "tables_clean_all failed: unknown result"},
      {reply("client_cleanup", 2, "0a0000 0000000000000000 00"),
       [](auto& rpc) { return std::to_string(rpc.conn_mgr.recv_client_cleanup()); },
       "client_cleanup failed: unknown result"},
      {reply("ipv4_lpm_get_next_entry_handles", 2, "0f0000 0b 00000002 0000000a 0000000b 00"),
       [&](auto& rpc) {
         std::vector<int32_t> handles{1, 2, 3};
         rpc.tarpon.recv_ipv4_lpm_get_next_entry_handles(handles);
         return text_of(handles);
       },
       "10 11 "},
      {reply("forward_get_entry", 2, "080001 00000001 0b0000 00000002 0061 00"),
       [](auto& rpc) {
         std::string text;
         rpc.tarpon.recv_forward_get_entry(text);
         return text;
       },
       std::string("\0a", 2)},
      {reply("set_learning_timeout", 2, "080000 00000001 00"),
       [](auto& rpc) {
         rpc.tarpon.recv_set_learning_timeout();
         return std::string("none");
       },
       "none"},
      {reply("rmt_log_level_get", 2, "080000 00000009 00"),
       [](auto& rpc) { return std::to_string(rpc.conn_mgr.recv_rmt_log_level_get()); }, "9"},
      {reply("pktgen_get_batch_counter", 2, "0a0000 0000000100000002 00"),
       [](auto& rpc) { return std::to_string(rpc.conn_mgr.recv_pktgen_get_batch_counter()); },
       "4294967298"},
      {reply("another", 3, "0b0001 00000004 6f6f7073 080002 00000000 00"),
       [](auto& rpc) {
         rpc.devport_mgr.recv_devport_mgr_remove_port();
         return std::string("no exception");
       },
       "oops"},
  };
  for (const auto& [bytes, call, result] : cases) {
    const wire_t wire(bytes);
    rpc_connection_t rpc(wire.buffer);
    try {
      EXPECT_EQ(call(rpc), result);
    } catch (const TApplicationException& error) {
      EXPECT_EQ(error.what(), result);
      EXPECT_EQ(error.getType(), result == "oops" ? TApplicationException::UNKNOWN
                                                  : TApplicationException::MISSING_RESULT);
    }
    EXPECT_EQ(wire.buffer->available_read(), 0u) << result << ": read to its end";
  }
}

}  // namespace
