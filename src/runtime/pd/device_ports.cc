#include "runtime/pktgen/pktgen.h"
#include "runtime/pktgen/port_monitor.h"
#include "tsw/pd_static.h"

uint16_t p4_pd_dev_port_to_pipe_id(uint16_t dev_port_id) {
  return pktgen_get_pipe(dev_port_id) % PKTGEN_PIPE_COUNT;
}

p4_pd_status_t p4_pd_devport_mgr_add_port(uint32_t, uint32_t port_id, uint32_t, bool, uint32_t,
                                          uint32_t, uint32_t, uint32_t) {
  return p4_port_add(port_id);
}

p4_pd_status_t p4_pd_devport_mgr_remove_port(uint32_t, uint32_t port_id) {
  return p4_port_remove(port_id);
}
