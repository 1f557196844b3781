// A fingerprint of each RPC structure's layout. Two structures share one exactly when their fields
// have the same ids and wire types in the same order.
//
//   ascii_fingerprint<res_pd_rpc::DevTarget_t>
#pragma once

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

using fingerprint_t = std::array<uint8_t, 16>;

fingerprint_t fingerprint_of_bytes(const std::string& bytes);

// 32 upper-case hexadecimal digits.
std::string fingerprint_to_ascii(const fingerprint_t& fingerprint);

// Every field is required and zero by default, so what a default value writes is its layout.
template <typename Structure>
fingerprint_t fingerprint_of() {
  const auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  apache::thrift::protocol::TBinaryProtocol protocol(buffer);
  Structure().write(&protocol);
  return fingerprint_of_bytes(buffer->getBufferAsString());
}

template <typename Structure>
inline const fingerprint_t binary_fingerprint = fingerprint_of<Structure>();

template <typename Structure>
inline const std::string ascii_fingerprint = fingerprint_to_ascii(fingerprint_of<Structure>());
