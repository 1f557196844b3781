// Both ends of the packet path: it numbers the frames that enter, and its transmit thread hands
// those that leave to the transmit callback. The egress threads write the transmit FIFO.
#pragma once

#include "runtime/packet.h"
#include "util/bytes.h"

// Starts every thread of the packet path.
void pkt_manager_init();

// Both wait for room, and return 0.
int pkt_manager_receive(int ingress, bytes_view_t pkt);
int pkt_manager_transmit(int egress, frame_t pkt);
