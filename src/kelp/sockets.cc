#include "kelp/sockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

int sendall(int socket, std::span<const std::byte> bytes) {
  for (std::span rest = bytes; !rest.empty();) {
    const ssize_t sent = TEMP_FAILURE_RETRY(send(socket, rest.data(), rest.size(), MSG_NOSIGNAL));
    if (sent < 0) return -1;
    rest = rest.subspan(sent);
  }
  return static_cast<int>(bytes.size());
}

int recvall(int socket, std::span<std::byte> buffer) {
  std::span rest = buffer;
  while (!rest.empty()) {
    const ssize_t received = TEMP_FAILURE_RETRY(recv(socket, rest.data(), rest.size(), 0));
    if (received < 0) return -1;
    if (received == 0) break;
    rest = rest.subspan(received);
  }
  return static_cast<int>(buffer.size() - rest.size());
}
