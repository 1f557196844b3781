// The packet generator and recirculation, as the rest of the runtime sees them. Controllers come
// in through tsw/pg.h.
#pragma once

#include <cstdint>

#include "util/bytes.h"

inline constexpr unsigned PKTGEN_PIPE_COUNT = 4;
inline constexpr unsigned PKTGEN_PORTS_PER_PIPE = 128;

constexpr uint16_t pktgen_get_pipe(unsigned port) { return port / PKTGEN_PORTS_PER_PIPE; }
constexpr uint16_t pktgen_get_port(unsigned port) { return port % PKTGEN_PORTS_PER_PIPE; }

void pktgen_init();

// Forgets all configuration. The generator must be disabled on every pipe.
void pktgen_cleanup();

// Takes no lock.
bool pktgen_is_recirc_en(unsigned pipe_id, unsigned local_port);

// Shows a recirculated frame to the pattern applications, on the egress thread that holds it.
void pktgen_snoop_recirc(unsigned pipe_id, unsigned local_port, bytes_view_t frame);

// The port monitor's callback.
void pktgen_port_flap(int port, bool is_up);
