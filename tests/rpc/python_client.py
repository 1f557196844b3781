"""A controller in Python, with the code that Thrift's compiler makes of idl/ for Python.

python_client.py write   prints, one line each, the bytes of the calls in CALLS in hexadecimal
python_client.py talk    makes calls to the switch on 127.0.0.1:9090 and prints what came back
"""

import sys

from conn_mgr_pd_rpc import conn_mgr
from devport_mgr_pd_rpc import devport_mgr
from p4_pd_rpc import tarpon
from p4_pd_rpc.ttypes import (tarpon_forward_match_spec_t, tarpon_ipv4_lpm_match_spec_t,
                              tarpon_set_dmac_action_spec_t, tarpon_set_nhop_action_spec_t)
from res_pd_rpc.ttypes import DevTarget_t, PktGenAppCfg_t
from thrift.protocol.TBinaryProtocol import TBinaryProtocol
from thrift.protocol.TMultiplexedProtocol import TMultiplexedProtocol
from thrift.Thrift import TApplicationException, TMessageType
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
    protocol = TBinaryProtocol(transport)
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

    # Methods that the service does not have.
    show("mc", lambda: client("tarpon", protocol, "mc").clean_all(0, target))
    show("devport_mgr", lambda: client("conn_mgr", protocol, "devport_mgr").init())
    show("handler", lambda: tables.ipv4_lpm_get_next_entry_handles(0, 0, 0, -1))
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


{"write": write, "talk": talk}[sys.argv[1]]()
