"""Calls every method of a running switch through the Python code generated from idl/."""

import inspect

from conn_mgr_pd_rpc import conn_mgr
from devport_mgr_pd_rpc import devport_mgr
from p4_pd_rpc import tarpon
from p4_pd_rpc.ttypes import tarpon_forward_match_spec_t, tarpon_set_dmac_action_spec_t
from res_pd_rpc.ttypes import DevTarget_t
from thrift.protocol.TBinaryProtocol import TBinaryProtocol
from thrift.protocol.TMultiplexedProtocol import TMultiplexedProtocol
from thrift.transport.TSocket import TSocket
from thrift.transport.TTransport import TBufferedTransport

# The server's own limits.
LIMITS = {"string_length_limit": 1 << 20, "container_length_limit": 65536}

transport = TBufferedTransport(TSocket("127.0.0.1", 9090))
transport.open()


def client_of(service):
    name = service.__name__.split(".")[-1]
    return service.Client(TMultiplexedProtocol(TBinaryProtocol(transport, **LIMITS), name))


# No argument is required, so each method answers a call that leaves them all out.
for service, count in (tarpon, 104), (conn_mgr, 27), (devport_mgr, 2):
    methods = inspect.getmembers(service.Iface, inspect.isfunction)
    assert len(methods) == count, (service, len(methods))
    for name, method in methods:
        getattr(client_of(service), name)(*[None] * (method.__code__.co_argcount - 1))

tables = client_of(tarpon)
handle = tables.forward_table_add_with_set_dmac(
    0, DevTarget_t(0, -1), tarpon_forward_match_spec_t(-2),
    tarpon_set_dmac_action_spec_t(b"\xff\0\1\2\3\4"))
text = tables.forward_get_entry(0, 0, handle, False)
assert b"0xfffffffe" in text and b"dmac: 0xff0001020304" in text, text
