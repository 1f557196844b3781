// Sessions, the log level, recirculation, the packet generator and the meters' clock.

include "res.thrift"

namespace cpp conn_mgr_pd_rpc
namespace py conn_mgr_pd_rpc

service conn_mgr {
  // Writes s to the switch's standard error.

  void echo(1: string s)

  // Sessions belong to the switch, not to a connection. init and cleanup both close them all.
  // client_init opens the one with the lowest free handle; client_cleanup returns 0, or 1 when the
  // session is not open.

  void init()
  void cleanup()
  res.SessionHandle_t client_init(1: i32 max_txn_size)
  i32 client_cleanup(1: res.SessionHandle_t sess_hdl)

  // Transactions return 0 and do nothing: every change takes effect at once.

  i32 begin_txn(1: res.SessionHandle_t sess_hdl, 2: bool isAtomic, 3: bool isHighPri)
  i32 verify_txn(1: res.SessionHandle_t sess_hdl)
  i32 abort_txn(1: res.SessionHandle_t sess_hdl)
  i32 commit_txn(1: res.SessionHandle_t sess_hdl, 2: bool hwSynchronous)
  i32 complete_operations(1: res.SessionHandle_t sess_hdl)

  // The switch starts at P4_LOG_LEVEL_TRACE.

  void rmt_log_level_set(1: res.P4LogLevel_t log_level)
  res.P4LogLevel_t rmt_log_level_get()

  // These return 0, or 1 for a port above 455 (recirculation_disable also for a dev above 7).
  // Frames that would leave on a recirculating port re-enter on it. The generator is enabled for
  // the whole pipe of the port, which is port / 128. A port that has gone down raises no further
  // trigger until it is cleared.

  i32 recirculation_enable(1: res.SessionHandle_t sess_hdl, 2: i32 dev, 3: i32 port)
  i32 recirculation_disable(1: res.SessionHandle_t sess_hdl, 2: i32 dev, 3: i32 port)
  i32 pktgen_enable(1: res.SessionHandle_t sess_hdl, 2: i32 dev, 3: i32 port)
  i32 pktgen_disable(1: res.SessionHandle_t sess_hdl, 2: i32 dev, 3: i32 port)
  i32 pktgen_enable_recirc_pattern_matching(
      1: res.SessionHandle_t sess_hdl, 2: i32 dev, 3: i32 port)
  i32 pktgen_disable_recirc_pattern_matching(
      1: res.SessionHandle_t sess_hdl, 2: i32 dev, 3: i32 port)
  i32 pktgen_clear_port_down(1: res.SessionHandle_t sess_hdl, 2: i32 dev, 3: i32 port)

  // These return 0, or 1 for a pipe above 3 or an app_id above 255. Configuring also refuses a
  // payload that ends beyond the 16384-byte buffer, and a new trigger type while enabled. Enabling
  // an application that was never configured does nothing. Writing refuses a size of 0 or beyond
  // buf, and an offset plus size above 16383.

  i32 pktgen_cfg_app(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt, 3: i32 app_id,
      4: res.PktGenAppCfg_t cfg)
  i32 pktgen_app_enable(1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt, 3: i32 app_id)
  i32 pktgen_app_disable(1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt, 3: i32 app_id)
  i32 pktgen_write_pkt_buffer(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt, 3: i32 offset, 4: i32 size,
      5: binary buf)

  // 0 when there is no such application. The trigger counter counts each run and, depending on the
  // gaps, its later batches too.

  i64 pktgen_get_batch_counter(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt, 3: i32 app_id)
  i64 pktgen_get_pkt_counter(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt, 3: i32 app_id)
  i64 pktgen_get_trigger_counter(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt, 3: i32 app_id)

  // Non-zero freezes the meters' clock. Returns 0.

  i32 set_meter_time(
      1: res.SessionHandle_t sess_hdl, 2: res.DevTarget_t dev_tgt, 3: i32 meter_time_disable)
}
