// A live libpcap capture on one network interface, with an optional capture file that records
// every frame received or sent, flushed after each.
//
// One thread may receive while others send. Operations return 0 or -1 unless they say otherwise.
#pragma once

#include <span>
#include <string>

#include "util/bytes.h"
#include "util/owned.h"

struct netio_interface_t;

int netio_interface_destroy(netio_interface_t* netio);
using netio_interface_ptr = owned<netio_interface_t, netio_interface_destroy>;

int netio_interface_create(netio_interface_ptr& netio, const std::string& device);

int netio_interface_add_dumper(netio_interface_t& netio, const std::string& filename);

// The frame is recorded even when sending it fails.
int netio_interface_send(netio_interface_t& netio, bytes_view_t frame);

// Never waits. Returns the length of the frame, whose bytes stay valid until the next receive, or
// -1 when there is no whole frame.
int netio_interface_recv(netio_interface_t& netio, bytes_view_t& frame);

// As netio_interface_recv, but copies what fits and returns that count.
int netio_interface_recv_with_copy(netio_interface_t& netio, std::span<uint8_t> buffer);

// Readable when netio_interface_recv has something to do.
int netio_interface_get_fd(const netio_interface_t& netio);
