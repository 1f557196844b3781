#include "tsw/rmt.h"

#include "runtime/codec/calculations.h"
#include "runtime/instance.h"
#include "runtime/pipeline/pkt_manager.h"
#include "runtime/pktgen/pktgen.h"
#include "runtime/pktgen/port_monitor.h"
#include "runtime/tables/action_profiles.h"
#include "runtime/tables/stateful.h"
#include "runtime/tables/table.h"

void rmt_init() {
  portmgr_init();
  pktgen_init();
  tables_init();
  action_profiles_init();
  stateful_init();
  calculations_init();
  pkt_manager_init();
}

void rmt_cleanup() {
  portmgr_cleanup();
  pktgen_cleanup();
}

int rmt_process_pkt(p4_port_t ingress, const uint8_t* pkt, int len) {
  RMT_LOG(VERBOSE, "new packet, len : %d, ingress : %d\n", len, ingress);
  return pkt_manager_receive(ingress, {pkt, static_cast<size_t>(len)});
}
