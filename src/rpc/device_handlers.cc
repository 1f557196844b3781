/*
 * Passes port additions and removals straight to the PD library and returns its result unchanged;
 * unlike the tarpon methods, these log nothing. The mc service leaves no method abstract, so an
 * empty class is enough for make_shared to create its handler.
 */
#include "rpc/handlers.h"
#include "tsw/pd_static.h"

namespace {

class devport_mgrHandler : public virtual devport_mgr_pd_rpc::devport_mgrIf {
 public:
  int32_t devport_mgr_add_port(int32_t dev_id, int32_t port_id, int32_t port_width,
                               bool autoneg_enable, int32_t port_speeds, int32_t port_fec_types,
                               int32_t tx_pause, int32_t rx_pause) override {
    return p4_pd_devport_mgr_add_port(dev_id, port_id, port_width, autoneg_enable, port_speeds,
                                      port_fec_types, tx_pause, rx_pause);
  }

  int32_t devport_mgr_remove_port(int32_t dev_id, int32_t port_id) override {
    return p4_pd_devport_mgr_remove_port(dev_id, port_id);
  }
};

class mcHandler : public virtual mc_pd_rpc::mcIf {};

}  // namespace

std::shared_ptr<devport_mgr_pd_rpc::devport_mgrIf> make_devport_mgr_handler() {
  return std::make_shared<devport_mgrHandler>();
}

std::shared_ptr<mc_pd_rpc::mcIf> make_mc_handler() { return std::make_shared<mcHandler>(); }
