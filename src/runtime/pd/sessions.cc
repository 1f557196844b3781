// Sessions, transactions and the other calls of tsw/pd_static.h.

#include <mutex>

#include "runtime/instance.h"
#include "runtime/tables/stateful.h"
#include "tsw/pd_static.h"
#include "util/check.h"
#include "util/judy.h"
#include "util/owned.h"

namespace {

std::mutex lock;
auto& used_session_handles = never_destroyed<judy_set_t>();

}  // namespace

p4_pd_status_t p4_pd_init() {
  p4_pd_cleanup();
  return P4_PD_SUCCESS;
}

void p4_pd_cleanup() {
  const std::lock_guard guard(lock);
  used_session_handles.clear();
}

p4_pd_status_t p4_pd_client_init(p4_pd_sess_hdl_t* sess_hdl, uint32_t) {
  const std::lock_guard guard(lock);
  const uint64_t handle = used_session_handles.first_absent();
  const bool was_free = used_session_handles.insert(handle);
  TSW_CHECK(was_free);
  *sess_hdl = static_cast<p4_pd_sess_hdl_t>(handle);
  return P4_PD_SUCCESS;
}

p4_pd_status_t p4_pd_client_cleanup(p4_pd_sess_hdl_t sess_hdl) {
  const std::lock_guard guard(lock);
  if (used_session_handles.erase(sess_hdl)) return P4_PD_SUCCESS;
  RMT_LOG(ERROR, "Cannot find session handle %u\n", sess_hdl);
  return P4_PD_REFUSED;
}

p4_pd_status_t p4_pd_begin_txn(p4_pd_sess_hdl_t, bool, bool) { return P4_PD_SUCCESS; }
p4_pd_status_t p4_pd_verify_txn(p4_pd_sess_hdl_t) { return P4_PD_SUCCESS; }
p4_pd_status_t p4_pd_abort_txn(p4_pd_sess_hdl_t) { return P4_PD_SUCCESS; }
p4_pd_status_t p4_pd_commit_txn(p4_pd_sess_hdl_t, bool, bool*) { return P4_PD_SUCCESS; }
p4_pd_status_t p4_pd_complete_operations(p4_pd_sess_hdl_t) { return P4_PD_SUCCESS; }

int32_t p4_pd_set_meter_time(p4_pd_sess_hdl_t, int32_t meter_time_disable) {
  return stateful_meter_set_meter_time(meter_time_disable);
}
