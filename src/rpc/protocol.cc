#include "rpc/protocol.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TVirtualProtocol.h>

#include <algorithm>

#include "idl/cpp/connection.h"

namespace {

using namespace apache::thrift::protocol;
using apache::thrift::transport::TTransport;

constexpr int32_t STRING_PIECE = 64 * 1024;

class server_protocol_t : public TVirtualProtocol<server_protocol_t, TBinaryProtocol> {
 public:
  explicit server_protocol_t(std::shared_ptr<TTransport> transport)
      : TVirtualProtocol(std::move(transport)) {
    setStringSizeLimit(RPC_MAX_STRING_SIZE);
    setContainerSizeLimit(RPC_MAX_CONTAINER_SIZE);
    setStrict(/*strict_read=*/false, /*strict_write=*/true);
  }

  // As the library's, but with the method name read as any other string.
  uint32_t readMessageBegin(std::string& name, TMessageType& type, int32_t& seqid) {
    int32_t size;
    uint32_t result = readI32(size);
    if (size < 0) {
      if ((size & VERSION_MASK) != VERSION_1) {
        throw TProtocolException(TProtocolException::BAD_VERSION, "Bad version identifier");
      }
      type = static_cast<TMessageType>(size & 0xff);
      result += readString(name);
    } else {
      result += read_string_body(name, size);
      int8_t old_type;
      result += readByte(old_type);
      type = static_cast<TMessageType>(old_type);
    }
    return result + readI32(seqid);
  }

  uint32_t readString(std::string& text) {
    int32_t size;
    const uint32_t result = readI32(size);
    return result + read_string_body(text, size);
  }

  uint32_t readBinary(std::string& bytes) { return readString(bytes); }

 private:
  uint32_t read_string_body(std::string& text, int32_t size) {
    if (size < 0) throw TProtocolException(TProtocolException::NEGATIVE_SIZE);
    if (size > string_limit_) throw TProtocolException(TProtocolException::SIZE_LIMIT);
    text.clear();
    for (int32_t filled = 0; filled < size;) {
      const int32_t piece = std::min(size - filled, STRING_PIECE);
      make_room(text, filled + piece);
      text.resize(filled + piece);
      trans_->readAll(reinterpret_cast<uint8_t*>(text.data() + filled), piece);
      filled += piece;
    }
    return size;
  }

  // Room for exactly `size` bytes. The library's own growth would double the capacity, ahead of
  // bytes that a stalled peer never sends. Each growth copies what has arrived, so a string of
  // 1 MiB is copied about eight times over; one of up to 64 KiB is not copied at all.
  static void make_room(std::string& text, size_t size) {
    if (text.capacity() >= size) return;
    std::string larger;
    larger.reserve(size);
    larger = text;
    text.swap(larger);
  }
};

class server_protocol_factory_t : public TProtocolFactory {
 public:
  std::shared_ptr<TProtocol> getProtocol(std::shared_ptr<TTransport> transport) override {
    return std::make_shared<server_protocol_t>(std::move(transport));
  }
};

}  // namespace

std::shared_ptr<TProtocolFactory> rpc_server_protocol_factory() {
  return std::make_shared<server_protocol_factory_t>();
}
