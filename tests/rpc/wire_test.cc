// The bytes on the wire, written out by hand so that a change to the IDL cannot go unnoticed.

#include <thrift/transport/TBufferTransports.h>

#include <functional>
#include <sstream>

#include "rpc/server_fixture.h"
#include "support/child.h"

namespace {

using Wire = RpcServer;

enum { CALL = 1, REPLY = 2, EXCEPTION = 3, ONEWAY = 4 };

const bytes_t SEQUENCE = hex("fffffff9");

bytes_t string(const std::string& text) { return big_endian(text.size(), 4) + text_bytes(text); }

bytes_t message(int type, const std::string& name, const bytes_t& body) {
  return hex("8001") + big_endian(type, 2) + string(name) + SEQUENCE + body;
}

bytes_t exception(const std::string& name, const std::string& text, int type) {
  return message(EXCEPTION, name,
                 hex("0b0001") + string(text) + hex("080002") + big_endian(type, 4) + hex("00"));
}

void expect_answer(tcp_t& peer, const bytes_t& request, const bytes_t& reply) {
  peer.send(request);
  EXPECT_EQ(peer.receive(reply.size()), reply);
}

bytes_t i32_result(int32_t value) { return hex("080000") + big_endian(value, 4) + hex("00"); }

TEST_F(Wire, RequestsAndRepliesHaveTheirFixedBytes) {
  const std::string session = "080001 00000001 ";
  const std::string target = session + "0c0002 080001 00000001 060002 0002 00 ";
  const std::string device = session + "030002 ff ";
  std::string app_cfg;
  for (const char id : std::string("123456789abcde"))
    app_cfg += "08000" + (id + std::string(" 00000001 "));
  const std::string route = target + "0c0003 080001 0a000000 060002 0008 00 ";

  const struct {
    std::string service, method, arguments;
    bytes_t result;
  } calls[] = {
      {"tarpon", "ipv4_lpm_table_add_with__drop", route, i32_result(0)},
      {"tarpon", "ipv4_lpm_table_add_with_set_nhop",
       route + "0c0004 080001 0a000001 060002 0003 00", i32_result(1)},
      {"tarpon", "ipv4_lpm_get_next_entry_handles", device + "080003 00000000 080004 00000005",
       hex("0f0000 08 00000001 00000001 00")},
      {"tarpon", "ipv4_lpm_get_next_entry_handles", "", hex("0f0000 08 00000000 00")},
      {"tarpon", "ipv4_lpm_table_delete", device + "080003 00000001", i32_result(0)},
      {"tarpon", "ipv4_lpm_get_entry", device + "080003 00000001 020004 01",
       hex("0b0000 00000000 00")},
      {"tarpon", "send_frame_table_add_with_rewrite_mac",
       target + "0c0003 060001 0002 00 0c0004 0b0001 00000006 010203040506 00", i32_result(0)},
      {"tarpon", "send_frame_table_modify_with_rewrite_mac",
       device + "080003 00000000 0c0004 0b0001 00000006 0a0b0c0d0e0f 00", i32_result(0)},
      {"tarpon", "send_frame_get_entry", "",
       hex("0b0000") +
           string("\tkey:\n\t\tstandard_metadata_egress_port: 0x00000002 (0 0 0 2),\t\n\taction:\n"
                  "\t\trewrite_mac\n\taction data:\n\t\tsmac: 0x0a0b0c0d0e0f,\t") +
           hex("00")},
      {"tarpon", "forward_set_default_action_set_dmac",
       target + "0c0003 0b0001 00000006 010203040506 00", i32_result(0)},
      {"tarpon", "forward_get_first_entry_handle", target, i32_result(-1)},
      {"tarpon", "set_learning_timeout", device + "080003 000007d0", hex("00")},
      {"tarpon", "mirroring_mapping_add", "080001 00000005 080002 00000003", i32_result(0)},
      // An unknown field, a known one of the wrong type, and a repeated one.
      {"tarpon", "mirroring_mapping_get_egress_port",
       "080001 00000004 0f0009 03 00000001 07 080001 00000005 060001 0006", i32_result(3)},
      {"conn_mgr", "echo", "0b0001 00000002 6162", hex("00")},
      {"conn_mgr", "begin_txn", session + "020002 01 020003 00", i32_result(0)},
      {"conn_mgr", "rmt_log_level_set", "080001 00000004", hex("00")},
      {"conn_mgr", "rmt_log_level_get", "", i32_result(4)},
      {"conn_mgr", "recirculation_disable", session + "080002 00000008 080003 00000001",
       i32_result(1)},
      {"conn_mgr", "pktgen_cfg_app", target + "080003 00000001 0c0004" + app_cfg + "00",
       i32_result(0)},
      {"conn_mgr", "pktgen_write_pkt_buffer",
       target + "080003 00003ffe 080004 00000001 0b0005 00000001 61", i32_result(0)},
      {"conn_mgr", "pktgen_get_pkt_counter", target + "080003 00000001",
       hex("0a0000 0000000000000000 00")},
      {"devport_mgr", "devport_mgr_add_port", "080002 00000e40 020004 01", i32_result(0)},
      {"devport_mgr", "devport_mgr_remove_port", "080001 00000e40 080002 00000e41", i32_result(20)},
  };
  tcp_t peer(RPC_DEFAULT_PORT, ip(127, 0, 0, 9));
  for (const auto& [service, method, arguments, result] : calls) {
    SCOPED_TRACE(method);
    expect_answer(peer, message(CALL, service + ":" + method, hex(arguments + "00")),
                  message(REPLY, method, result));
  }
}

TEST_F(Wire, TheServerListensOnIpv6Too) {
  if (access("/proc/sys/net/ipv6", F_OK) != 0) GTEST_SKIP() << "this kernel has no IPv6";
  EXPECT_EQ(rpc_connection_t("::1", RPC_DEFAULT_PORT).conn_mgr.verify_txn(0), 0);
}

TEST_F(Wire, RefusedCallsLeaveTheConnectionUsable) {
  tcp_t peer(RPC_DEFAULT_PORT);
  for (const std::string service : {"tarpon", "conn_mgr", "devport_mgr", "mc"}) {
    expect_answer(peer, message(CALL, service + ":Echo", hex("080001 00000001 00")),
                  exception("Echo", "Invalid method name: 'Echo'", 1));
  }
  expect_answer(peer,
                message(CALL, "tarpon:forward_get_next_entry_handles", hex("080004 ffffffff 00")),
                exception("forward_get_next_entry_handles", "std::bad_array_new_length", 0));

  const bytes_t reply = message(REPLY, "init", hex("00"));
  expect_answer(peer, message(ONEWAY, "conn_mgr:init", hex("00")), reply);
  expect_answer(peer, string("conn_mgr:init") + hex("01") + SEQUENCE + hex("00"), reply);
}

TEST_F(Wire, AnUnreadableRequestEndsOnlyItsOwnConnection) {
  const auto init_with = [](const bytes_t& body) { return message(CALL, "conn_mgr:init", body); };
  bytes_t nested;
  for (int depth = 0; depth < 100; ++depth) nested = nested + hex("0c0001");
  const std::pair<const char*, bytes_t> requests[] = {
      {"HTTP", text_bytes("GET / HTTP/1.0\r\n\r\n")},
      {"another version", hex("80020001 00000000 00000000")},
      {"a required field missing",
       message(CALL, "tarpon:clean_all", hex("0c0002 080001 00000000 00 00"))},
      {"a string above 1 MiB", init_with(hex("0b0001 00100001"))},
      {"a list above 65536", init_with(hex("0f0001 03 00010001"))},
      {"a negative size", init_with(hex("0b0001 ffffffff"))},
      {"no such type", init_with(hex("7f0001"))},
      {"endless nesting", init_with(nested)},
  };
  for (const auto& [name, request] : requests) {
    tcp_t peer(RPC_DEFAULT_PORT);
    peer.send(request);
    EXPECT_TRUE(peer.is_closed_by_peer()) << name;
  }

  tcp_t(RPC_DEFAULT_PORT).send(init_with(hex("0800")));
  tcp_t silent(RPC_DEFAULT_PORT);
  silent.send(init_with(hex("0800")));
  tcp_t at_the_limits(RPC_DEFAULT_PORT);
  expect_answer(at_the_limits,
                init_with(hex("0b0001 00100000") + bytes_t(1 << 20) + hex("0f0002 03 00010000") +
                          bytes_t(1 << 16) + hex("00")),
                message(REPLY, "init", hex("00")));
  EXPECT_EQ(rpc->conn_mgr.client_init(0), 0);
  rpc->conn_mgr.cleanup();
}

// A controller in Python, with what Thrift's compiler makes of our IDL for Python.
std::string python_client(const std::string& mode) {
  child_t python({"env", "PYTHONPATH=" TSW_IDL_PYTHON_DIR, "/usr/bin/python3",
                  TSW_SOURCE_DIR "/tests/rpc/python_client.py", mode});
  EXPECT_EQ(python.wait(), 0) << python.err();
  return python.out();
}

// Names, order, field ids, wire types and requiredness, all of them.
TEST(PythonClient, SeesTheServicesAndTypesThatControllersExpect) {
  EXPECT_EQ(python_client("layout"), "");
}

TEST(PythonClient, WritesTheBytesThatOurClientWrites) {
  using namespace p4_pd_rpc;
  using namespace res_pd_rpc;
  using apache::thrift::transport::TMemoryBuffer;
  const auto target = [](int32_t device, int16_t pipe) {
    DevTarget_t target;
    target.__set_dev_id(device);
    target.__set_dev_pipe_id(pipe);
    return target;
  };
  tarpon_ipv4_lpm_match_spec_t route;
  route.__set_ipv4_dstAddr(ip(10, 0, 0, 0));
  route.__set_ipv4_dstAddr_prefix_length(8);
  tarpon_set_nhop_action_spec_t nhop;
  nhop.__set_action_nhop_ipv4(ip(192, 168, 0, 1));
  nhop.__set_action_port(3);
  tarpon_forward_match_spec_t nhop_key;
  nhop_key.__set_routing_metadata_nhop_ipv4(ip(10, 0, 0, 1));
  tarpon_set_dmac_action_spec_t dmac;
  dmac.__set_action_dmac(std::string("\0\1\2\3\4\5\6", 7));
  PktGenAppCfg_t cfg;
  cfg.__set_trigger_type(PktGenTriggerType_t::PORT_DOWN);
  int32_t* const fields[] = {
      &cfg.batch_count,  &cfg.pkt_count,     &cfg.pattern_key, &cfg.pattern_msk, &cfg.timer,
      &cfg.ibg,          &cfg.ibg_jitter,    &cfg.ipg,         &cfg.ipg_jitter,  &cfg.src_port,
      &cfg.src_port_inc, &cfg.buffer_offset, &cfg.length};
  for (int value = 3; int32_t * field : fields) *field = value++;

  // In the order of the calls in python_client.py.
  const std::function<void(rpc_connection_t&)> calls[] = {
      [&](auto& rpc) {
        rpc.tarpon.send_ipv4_lpm_table_add_with_set_nhop(-1, target(1, -2), route, nhop);
      },
      [&](auto& rpc) {
        rpc.tarpon.send_forward_table_add_with_set_dmac(0, target(0, 0), nhop_key, dmac);
      },
      [](auto& rpc) { rpc.tarpon.send_send_frame_table_modify_with__drop(7, -1, 3); },
      [](auto& rpc) { rpc.tarpon.send_ipv4_lpm_get_next_entry_handles(0, 0, -1, 1024); },
      [](auto& rpc) { rpc.tarpon.send_ipv4_lpm_get_entry(0, 0, 1, true); },
      [](auto& rpc) { rpc.tarpon.send_mirroring_mapping_add(5, 3); },
      [](auto& rpc) { rpc.tarpon.send_set_learning_timeout(1, 0, 2000); },
      [](auto& rpc) { rpc.conn_mgr.send_echo("h\xc3\xa9"); },
      [](auto& rpc) { rpc.conn_mgr.send_init(); },
      [](auto& rpc) { rpc.conn_mgr.send_begin_txn(1, true, false); },
      [](auto& rpc) { rpc.conn_mgr.send_rmt_log_level_set(static_cast<P4LogLevel_t::type>(9)); },
      [&](auto& rpc) { rpc.conn_mgr.send_pktgen_cfg_app(0, target(0, 1), 2, cfg); },
      [&](auto& rpc) {
        rpc.conn_mgr.send_pktgen_write_pkt_buffer(0, target(0, 0), 0, 5, std::string("ab\0c", 4));
      },
      [](auto& rpc) { rpc.devport_mgr.send_devport_mgr_add_port(0, 5, 1, true, 2, 3, 4, 5); },
  };
  std::istringstream python(python_client("write"));
  for (const auto& call : calls) {
    const auto buffer = std::make_shared<TMemoryBuffer>();
    rpc_connection_t rpc(buffer);
    call(rpc);
    std::string ours;
    for (const char byte : buffer->getBufferAsString()) {
      ours += "0123456789abcdef"[static_cast<uint8_t>(byte) >> 4];
      ours += "0123456789abcdef"[byte & 0xf];
    }
    std::string theirs;
    EXPECT_TRUE(std::getline(python, theirs));
    EXPECT_EQ(theirs, ours);
  }
  std::string more;
  EXPECT_FALSE(std::getline(python, more)) << more;
}

TEST_F(Wire, APythonClientIsUnderstoodAndAnswered) {
  // Python shows a byte string with escapes, as \t for a tab.
  EXPECT_EQ(python_client("talk"), R"(add 0
add 1
first 0
next [1]
entry b'\tkey:\n\t\tipv4_dstAddr: 0x0a000000 (10 0 0 0),\t\n\tprefix_length:\n\t\t8\n\taction:\n\t\tset_nhop\n\taction data:\n\t\tnhop_ipv4: 0xc0a80001 (192 168 0 1),\tport: 0x00000003 (0 0 0 3),\t'
counter 0
learning None
devport 20
handler TApplicationException 0 'std::bad_array_new_length'
mc TApplicationException 1 "Invalid method name: 'clean_all'"
devport_mgr TApplicationException 1 "Invalid method name: 'init'"
raw 'Clean_all' 3 -7 1 "Invalid method name: 'Clean_all'"
after 0
)");
}

TEST(RpcTransport, TheSizeOfAMessageIsNotSummedOverAConnection) {
  using apache::thrift::transport::TMemoryBuffer;
  const auto source = std::make_shared<TMemoryBuffer>();
  const auto transport = rpc_transport_factory()->getTransport(source);
  const auto protocol = rpc_protocol_factory()->getProtocol(transport);
  bytes_t request = string(std::string(500, 'x'));
  std::string text;
  for (size_t total = 0; total < 110'000'000; total += text.size()) {
    source->resetBuffer(request.data(), request.size());
    protocol->readString(text);
    transport->readEnd();
  }
}

}  // namespace
