"""Writes one well-formed call of every method into a folder, as starting points for the fuzzer."""

import inspect
import pathlib
import sys

from conn_mgr_pd_rpc import conn_mgr
from devport_mgr_pd_rpc import devport_mgr
from p4_pd_rpc import tarpon
from thrift.protocol.TBinaryProtocol import TBinaryProtocol
from thrift.Thrift import TMessageType, TType
from thrift.transport.TTransport import TMemoryBuffer


def sample(structure):
    value = structure()
    for _, kind, name, detail, _ in filter(None, structure.thrift_spec):
        if kind == TType.STRUCT:
            setattr(value, name, sample(detail[0]))
        elif kind == TType.STRING:
            setattr(value, name, b"abcdef" if detail == "BINARY" else "abcdef")
        else:
            setattr(value, name, 1)
    return value


for service in tarpon, conn_mgr, devport_mgr:
    for method, _ in inspect.getmembers(service.Iface, inspect.isfunction):
        buffer = TMemoryBuffer()
        protocol = TBinaryProtocol(buffer)
        protocol.writeMessageBegin(f"{service.__name__.split('.')[-1]}:{method}", TMessageType.CALL, 0)
        sample(getattr(service, f"{method}_args")).write(protocol)
        pathlib.Path(sys.argv[1], method).write_bytes(buffer.getvalue())
