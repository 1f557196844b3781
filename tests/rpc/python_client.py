"""A controller in Python, with the code that Thrift's compiler makes of idl/ for Python.

python_client.py write   prints, one line each, the bytes of the calls in CALLS in hexadecimal
python_client.py talk    makes calls to the switch on 127.0.0.1:9090 and prints what came back
python_client.py layout  prints every way in which the services and their structures differ from
                         the layout that controllers expect, built here from its rules
"""

import inspect
import sys

from conn_mgr_pd_rpc import conn_mgr
from devport_mgr_pd_rpc import devport_mgr
from mc_pd_rpc import mc
from p4_pd_rpc import tarpon, ttypes
from p4_pd_rpc.ttypes import (tarpon_forward_match_spec_t, tarpon_ipv4_lpm_match_spec_t,
                              tarpon_set_dmac_action_spec_t, tarpon_set_nhop_action_spec_t)
from res_pd_rpc.ttypes import DevTarget_t, P4LogLevel_t, PktGenAppCfg_t, PktGenTriggerType_t
from thrift.protocol.TBinaryProtocol import TBinaryProtocol
from thrift.protocol.TMultiplexedProtocol import TMultiplexedProtocol
from thrift.Thrift import TApplicationException, TMessageType, TType
from thrift.transport.TSocket import TSocket
from thrift.transport.TTransport import TBufferedTransport, TMemoryBuffer

ROUTE = tarpon_ipv4_lpm_match_spec_t(0x0A000000, 8)
NHOP = tarpon_set_nhop_action_spec_t(-0x3F57FFFF, 3)  # 192.168.0.1

# The same calls are written by the C++ client in wire_test.cc.
CALLS = [
    ("tarpon", "ipv4_lpm_table_add_with_set_nhop", -1, DevTarget_t(1, -2), ROUTE, NHOP),
    ("tarpon", "forward_table_add_with_set_dmac", 0, DevTarget_t(0, 0),
     tarpon_forward_match_spec_t(0x0A000001), tarpon_set_dmac_action_spec_t(b"\0\1\2\3\4\5\6")),
    ("tarpon", "send_frame_table_modify_with__drop", 7, -1, 3),
    ("tarpon", "ipv4_lpm_get_next_entry_handles", 0, 0, -1, 1024),
    ("tarpon", "ipv4_lpm_get_entry", 0, 0, 1, True),
    ("tarpon", "mirroring_mapping_add", 5, 3),
    ("tarpon", "set_learning_timeout", 1, 0, 2000),
    ("conn_mgr", "echo", "h\u00e9"),
    ("conn_mgr", "init"),
    ("conn_mgr", "begin_txn", 1, True, False),
    ("conn_mgr", "rmt_log_level_set", 9),
    ("conn_mgr", "pktgen_cfg_app", 0, DevTarget_t(0, 1), 2, PktGenAppCfg_t(*range(2, 16))),
    ("conn_mgr", "pktgen_write_pkt_buffer", 0, DevTarget_t(0, 0), 0, 5, b"ab\0c"),
    ("devport_mgr", "devport_mgr_add_port", 0, 5, 1, True, 2, 3, 4, 5),
]

# The server's own limits.
LIMITS = {"string_length_limit": 1 << 20, "container_length_limit": 65536}
SERVICES = {"tarpon": tarpon, "conn_mgr": conn_mgr, "devport_mgr": devport_mgr}


def client(service, protocol, name=None):
    return SERVICES[service].Client(TMultiplexedProtocol(protocol, name or service))


def write():
    for service, method, *arguments in CALLS:
        buffer = TMemoryBuffer()
        getattr(client(service, TBinaryProtocol(buffer)), "send_" + method)(*arguments)
        print(buffer.getvalue().hex())


def show(what, call):
    try:
        print(what, repr(call()))
    except TApplicationException as error:
        print(what, "TApplicationException", error.type, repr(error.message))


def talk():
    transport = TBufferedTransport(TSocket("127.0.0.1", 9090))
    transport.open()
    protocol = TBinaryProtocol(transport, **LIMITS)
    tables = client("tarpon", protocol)
    target = DevTarget_t(0, 0)

    show("add", lambda: tables.ipv4_lpm_table_add_with_set_nhop(0, target, ROUTE, NHOP))
    show("add", lambda: tables.ipv4_lpm_table_add_with__drop(0, target, ROUTE))
    show("first", lambda: tables.ipv4_lpm_get_first_entry_handle(0, target))
    show("next", lambda: tables.ipv4_lpm_get_next_entry_handles(0, 0, 0, 9))
    show("entry", lambda: tables.ipv4_lpm_get_entry(0, 0, 0, False))
    show("counter", lambda: tables.ipv4_lpm_table_read_packets_counter_hit(0, target))
    show("learning", lambda: tables.set_learning_timeout(0, 0, 2000))
    show("devport", lambda: client("devport_mgr", protocol).devport_mgr_remove_port(0, 5))

    # A handler that fails, then methods that the service does not have, the last with a
    # sequence id that the reply must carry back.
    show("handler", lambda: tables.ipv4_lpm_get_next_entry_handles(0, 0, 0, -1))
    show("mc", lambda: client("tarpon", protocol, "mc").clean_all(0, target))
    show("devport_mgr", lambda: client("conn_mgr", protocol, "devport_mgr").init())
    protocol.writeMessageBegin("tarpon:Clean_all", TMessageType.CALL, -7)
    protocol.writeStructBegin("")
    protocol.writeFieldStop()
    protocol.writeStructEnd()
    protocol.writeMessageEnd()
    transport.flush()
    name, kind, sequence = protocol.readMessageBegin()
    error = TApplicationException()
    error.read(protocol)
    protocol.readMessageEnd()
    print("raw", repr(name), kind, sequence, error.type, repr(error.message))

    show("after", lambda: client("conn_mgr", protocol).verify_txn(0))


# The layout that controllers expect of the services, as rules, with the wire types of the fields.
I16, I32, I64, BOOL, BYTE, STRING, STRUCT, LIST = (TType.I16, TType.I32, TType.I64, TType.BOOL,
                                                   TType.BYTE, TType.STRING, TType.STRUCT,
                                                   TType.LIST)
TABLES = [
    ("check_packet_from_intranet", "set_packet_from_intranet", "set_packet_not_from_intranet"),
    ("check_packet_to_internet", "set_packet_not_to_internet", "set_packet_to_internet"),
    ("outgoing_src_replacement", "change_packet_source_ip", "_drop"),
    ("incoming_dst_replacement", "change_packet_dst_ip", "_drop"),
    ("ipv4_lpm", "set_nhop", "_drop"),
    ("forward", "set_dmac", "_drop"),
    ("send_frame", "rewrite_mac", "_drop"),
]
KEYS = {
    "check_packet_from_intranet": [("standard_metadata_ingress_port", I16)],
    "check_packet_to_internet": [("ipv4_dstAddr", I32),
                                 ("ipv4_dstAddr_prefix_length", I16)],
    "outgoing_src_replacement": [("ipv4_srcAddr", I32)],
    "incoming_dst_replacement": [("ipv4_dstAddr", I32)],
    "ipv4_lpm": [("ipv4_dstAddr", I32), ("ipv4_dstAddr_prefix_length", I16)],
    "forward": [("routing_metadata_nhop_ipv4", I32)],
    "send_frame": [("standard_metadata_egress_port", I16)],
}
ACTION_DATA = {
    "change_packet_dst_ip": [("action_new_dst_ipv4", I32)],
    "set_nhop": [("action_nhop_ipv4", I32), ("action_port", I16)],
    "set_dmac": [("action_dmac", STRING)],
    "change_packet_source_ip": [("action_new_src_ipv4", I32)],
    "rewrite_mac": [("action_smac", STRING)],
}
OTHER_STRUCTURES = {
    DevTarget_t: [("dev_id", I32), ("dev_pipe_id", I16)],
    PktGenAppCfg_t: [(name, I32) for name in (
        "trigger_type batch_count pkt_count pattern_key pattern_msk timer ibg ibg_jitter ipg "
        "ipg_jitter src_port src_port_inc buffer_offset length").split()],
    ttypes.tarpon_counter_value_t: [("packets", I64), ("bytes", I64)],
    ttypes.tarpon_packets_meter_spec_t: [
        ("cir_pps", I32), ("cburst_pkts", I32), ("pir_pps", I32),
        ("pburst_pkts", I32), ("color_aware", BOOL)],
    ttypes.tarpon_bytes_meter_spec_t: [
        ("cir_kbps", I32), ("cburst_kbits", I32), ("pir_kbps", I32),
        ("pburst_kbits", I32), ("color_aware", BOOL)],
    ttypes.tarpon_counter_flags_t: [("read_hw_sync", BOOL)],
}


def tarpon_methods():
    """(name, [(argument, wire type, structure)], result wire type) in the service's order."""
    sess, target, device = ("sess_hdl", I32), ("dev_tgt", STRUCT, DevTarget_t), ("dev_id", BYTE)

    def key(table):
        return ("match_spec", STRUCT, getattr(ttypes, f"tarpon_{table}_match_spec_t"))

    def data(action):
        spec = getattr(ttypes, f"tarpon_{action}_action_spec_t", None)
        return [("action_spec", STRUCT, spec)] if action in ACTION_DATA else []

    pairs = [(table, action) for table, *actions in TABLES for action in actions]
    tables = [table for table, *_ in TABLES]
    methods = [(f"{t}_table_add_with_{a}", [sess, target, key(t)] + data(a), I32) for t, a in pairs]
    methods += [(f"{t}_table_modify_with_{a}", [sess, device, ("entry", I32)] + data(a), I32)
                for t, a in pairs]
    methods += [(f"{t}_table_delete", [sess, device, ("entry", I32)], I32) for t in tables]
    for t in tables:
        methods += [(f"{t}_get_first_entry_handle", [sess, target], I32),
                    (f"{t}_get_next_entry_handles", [sess, device, ("entry_hdl", I32), ("n", I32)],
                     LIST),
                    (f"{t}_get_entry", [sess, device, ("entry_hdl", I32), ("read_from_hw", BOOL)],
                     STRING)]
    methods += [(f"{t}_set_default_action_{a}", [sess, target] + data(a), I32) for t, a in pairs]
    methods += [("clean_all", [sess, target], I32), ("tables_clean_all", [sess, target], I32)]
    methods += [(f"{t}_table_read_{unit}_counter_{outcome}", [sess, target], I64)
                for unit in ("bytes", "packets") for t in tables for outcome in ("hit", "miss")]
    return methods + [
        ("mirroring_mapping_add", [("mirror_id", I32), ("egress_port", I32)], I32),
        ("mirroring_mapping_delete", [("mirror_id", I32)], I32),
        ("mirroring_mapping_get_egress_port", [("mirror_id", I32)], I32),
        ("set_learning_timeout", [sess, device, ("msecs", I32)], None),
    ]


def conn_mgr_methods():
    sess, target, app = ("sess_hdl", I32), ("dev_tgt", STRUCT, DevTarget_t), ("app_id", I32)
    port = [sess, ("dev", I32), ("port", I32)]
    return [
        ("echo", [("s", STRING)], None), ("init", [], None), ("cleanup", [], None),
        ("client_init", [("max_txn_size", I32)], I32), ("client_cleanup", [sess], I32),
        ("begin_txn", [sess, ("isAtomic", BOOL), ("isHighPri", BOOL)], I32),
        ("verify_txn", [sess], I32), ("abort_txn", [sess], I32),
        ("commit_txn", [sess, ("hwSynchronous", BOOL)], I32), ("complete_operations", [sess], I32),
        ("rmt_log_level_set", [("log_level", I32)], None), ("rmt_log_level_get", [], I32),
    ] + [(name, port, I32) for name in (
        "recirculation_enable", "recirculation_disable", "pktgen_enable", "pktgen_disable",
        "pktgen_enable_recirc_pattern_matching", "pktgen_disable_recirc_pattern_matching",
        "pktgen_clear_port_down")] + [
        ("pktgen_cfg_app", [sess, target, app, ("cfg", STRUCT, PktGenAppCfg_t)], I32),
        ("pktgen_app_enable", [sess, target, app], I32),
        ("pktgen_app_disable", [sess, target, app], I32),
        ("pktgen_write_pkt_buffer",
         [sess, target, ("offset", I32), ("size", I32), ("buf", STRING)], I32),
    ] + [(f"pktgen_get_{counter}_counter", [sess, target, app], I64)
         for counter in ("batch", "pkt", "trigger")] + [
        ("set_meter_time", [sess, target, ("meter_time_disable", I32)], I32),
    ]


def devport_mgr_methods():
    return [("devport_mgr_add_port", [(name, BOOL if name == "autoneg_enable" else I32) for name in
                                      ("dev_id", "port_id", "port_width", "autoneg_enable",
                                       "port_speeds", "port_fec_types", "tx_pause", "rx_pause")],
             I32),
            ("devport_mgr_remove_port", [("dev_id", I32), ("port_id", I32)], I32)]


def fields_of(structure):
    """(id, name, wire type, structure) of each field, and whether it is required."""
    fields = [(f[0], f[2], f[1], f[3][0] if f[1] == STRUCT else None)
              for f in structure.thrift_spec if f is not None]
    defaults = [f[2] for f in structure.thrift_spec if f is not None and f[4] is not None]
    return fields, defaults


def expected_fields(arguments, first_id=1):
    return [(first_id + i, a[0], a[1], a[2] if len(a) > 2 else None)
            for i, a in enumerate(arguments)]


def layout():
    for service, expected in ((tarpon, tarpon_methods()), (conn_mgr, conn_mgr_methods()),
                              (devport_mgr, devport_mgr_methods()), (mc, [])):
        source = inspect.getsource(service.Iface)
        order = [line.split("def ")[1].split("(")[0] for line in source.splitlines()
                 if line.strip().startswith("def ")]
        if order != [name for name, _, _ in expected]:
            print(service.__name__, "has the methods", order)
        for name, arguments, result in expected:
            fields, defaults = fields_of(getattr(service, f"{name}_args"))
            if fields != expected_fields(arguments) or defaults:
                print(name, "takes", fields, "with defaults for", defaults)
            results, _ = fields_of(getattr(service, f"{name}_result"))
            wanted = [(0, "success", result, None)] if result is not None else []
            if results != wanted:
                print(name, "returns", results)

    structures = {getattr(ttypes, f"tarpon_{table}_match_spec_t"): fields
                  for table, fields in KEYS.items()}
    structures.update({getattr(ttypes, f"tarpon_{action}_action_spec_t"): fields
                       for action, fields in ACTION_DATA.items()})
    structures.update(OTHER_STRUCTURES)
    for structure, expected in structures.items():
        fields, defaults = fields_of(structure)
        if fields != expected_fields(expected) or defaults:
            print(structure.__name__, "has", fields, "with defaults for", defaults)
        for field in fields:
            others = {f[1]: b"" if f[2] == STRING else 0 for f in fields if f != field}
            try:
                structure(**others).validate()
                print(structure.__name__, "does not require", field[1])
            except Exception:
                pass
    for enum, names in ((P4LogLevel_t, ["P4_LOG_LEVEL_" + level for level in (
            "NONE", "FATAL", "ERROR", "WARN", "INFO", "VERBOSE", "TRACE")]),
                        (PktGenTriggerType_t, ["TIMER_ONE_SHOT", "TIMER_PERIODIC", "PORT_DOWN",
                                               "RECIRC_PATTERN"])):
        if enum._VALUES_TO_NAMES != dict(enumerate(names)):
            print(enum.__name__, "has", enum._VALUES_TO_NAMES)


{"write": write, "talk": talk, "layout": layout}[sys.argv[1]]()
