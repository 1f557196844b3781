// Whole messages over a stream socket.
#pragma once

#include <cstddef>
#include <span>

// The number of bytes, or -1 as soon as a send fails. A peer that has gone raises no signal.
int sendall(int socket, std::span<const std::byte> bytes);

// The number of bytes, which is short when the peer closed first, or -1 as soon as a receive fails.
int recvall(int socket, std::span<std::byte> buffer);
