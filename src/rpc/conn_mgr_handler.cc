#include <cstdio>

#include "rpc/handler_support.h"
#include "rpc/handlers.h"
#include "tsw/pg.h"
#include "tsw/rmt.h"

namespace {

using namespace res_pd_rpc;

p4_pd_pktgen_app_cfg to_pd_app(const PktGenAppCfg_t& cfg) {
  p4_pd_pktgen_app_cfg x;
  x.trigger_type = static_cast<p4_pd_pktgen_trigger_type_e>(cfg.trigger_type);
  x.batch_count = cfg.batch_count;
  x.packets_per_batch = cfg.pkt_count;
  x.pattern_value = cfg.pattern_key;
  x.pattern_mask = cfg.pattern_msk;
  x.timer_nanosec = cfg.timer;
  x.ibg = cfg.ibg;
  x.ibg_jitter = cfg.ibg_jitter;
  x.ipg = cfg.ipg;
  x.ipg_jitter = cfg.ipg_jitter;
  x.source_port = cfg.src_port;
  x.increment_source_port = cfg.src_port_inc != 0;
  x.pkt_buffer_offset = cfg.buffer_offset;
  x.length = cfg.length;
  return x;
}

// A method that takes a port, as in recirculation_enable.
#define PORT_METHOD(method)                                                      \
  int32_t method(SessionHandle_t sess_hdl, int32_t dev, int32_t port) override { \
    announce();                                                                  \
    return p4_pd_##method(sess_hdl, dev, port);                                  \
  }

// A method that takes an application, as in pktgen_app_enable.
#define APP_METHOD(result_t, method)                                                               \
  result_t method(SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt, int32_t app_id) override { \
    announce();                                                                                    \
    return p4_pd_##method(sess_hdl, to_pd(dev_tgt), app_id);                                       \
  }

class conn_mgrHandler : public virtual conn_mgr_pd_rpc::conn_mgrIf {
 public:
  void echo(const std::string& s) override {
    const std::string line = "Echo: " + s + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

  void init() override {
    announce();
    p4_pd_init();
  }

  void cleanup() override {
    announce();
    p4_pd_cleanup();
  }

  SessionHandle_t client_init(int32_t max_txn_size) override {
    announce();
    p4_pd_sess_hdl_t sess_hdl = 0;
    p4_pd_client_init(&sess_hdl, max_txn_size);
    return sess_hdl;
  }

  int32_t client_cleanup(SessionHandle_t sess_hdl) override {
    announce();
    return p4_pd_client_cleanup(sess_hdl);
  }

  int32_t begin_txn(SessionHandle_t sess_hdl, bool isAtomic, bool isHighPri) override {
    announce();
    return p4_pd_begin_txn(sess_hdl, isAtomic, isHighPri);
  }

  int32_t verify_txn(SessionHandle_t sess_hdl) override {
    announce();
    return p4_pd_verify_txn(sess_hdl);
  }

  int32_t abort_txn(SessionHandle_t sess_hdl) override {
    announce();
    return p4_pd_abort_txn(sess_hdl);
  }

  int32_t commit_txn(SessionHandle_t sess_hdl, bool hwSynchronous) override {
    announce();
    bool sendRsp = false;
    return p4_pd_commit_txn(sess_hdl, hwSynchronous, &sendRsp);
  }

  int32_t complete_operations(SessionHandle_t) override {
    announce();
    return P4_PD_SUCCESS;
  }

  void rmt_log_level_set(P4LogLevel_t::type log_level) override {
    announce();
    ::rmt_log_level_set(static_cast<p4_log_level_t>(log_level));
  }

  P4LogLevel_t::type rmt_log_level_get() override {
    announce();
    return static_cast<P4LogLevel_t::type>(::rmt_log_level_get());
  }

  PORT_METHOD(recirculation_enable)
  PORT_METHOD(recirculation_disable)
  PORT_METHOD(pktgen_enable)
  PORT_METHOD(pktgen_disable)
  PORT_METHOD(pktgen_enable_recirc_pattern_matching)
  PORT_METHOD(pktgen_disable_recirc_pattern_matching)
  PORT_METHOD(pktgen_clear_port_down)

  int32_t pktgen_cfg_app(SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt, int32_t app_id,
                         const PktGenAppCfg_t& cfg) override {
    announce();
    p4_pd_pktgen_app_cfg x = to_pd_app(cfg);
    return p4_pd_pktgen_cfg_app(sess_hdl, to_pd(dev_tgt), app_id, &x);
  }

  APP_METHOD(int32_t, pktgen_app_enable)
  APP_METHOD(int32_t, pktgen_app_disable)

  int32_t pktgen_write_pkt_buffer(SessionHandle_t sess_hdl, const DevTarget_t& dev_tgt,
                                  int32_t offset, int32_t size, const std::string& buf) override {
    announce();
    if (static_cast<uint32_t>(size) > buf.size()) return PKTGEN_CONFIG_ERR;
    return p4_pd_pktgen_write_pkt_buffer(sess_hdl, to_pd(dev_tgt), offset, size,
                                         reinterpret_cast<const uint8_t*>(buf.data()));
  }

  APP_METHOD(int64_t, pktgen_get_batch_counter)
  APP_METHOD(int64_t, pktgen_get_pkt_counter)
  APP_METHOD(int64_t, pktgen_get_trigger_counter)

  int32_t set_meter_time(SessionHandle_t sess_hdl, const DevTarget_t&,
                         int32_t meter_time_disable) override {
    announce();
    return p4_pd_set_meter_time(sess_hdl, meter_time_disable);
  }
};

}  // namespace

std::shared_ptr<conn_mgr_pd_rpc::conn_mgrIf> make_conn_mgr_handler() {
  return std::make_shared<conn_mgrHandler>();
}
