// The learning filter fills one buffer with digests while the other is drained. A buffer holds
// each digest once: a repeat of one it holds is filtered out. `tarpon` makes no digests, so its
// thread only wakes once per learning timeout. Any thread may call these.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "runtime/phv/phv.h"
#include "util/fifo.h"

struct lf_digest_entry_t {
  rmt_field_list_t type;
  std::vector<uint8_t> data;  // No field list of this program gives a digest any.
};

// Read by the filter's thread.
extern fifo_t<lf_digest_entry_t>& lf_cb;

void lf_init();

// Starts over with fresh buffers and a timeout of two seconds.
void lf_clean_all();

// Applies from the thread's next wait. Less than a millisecond counts as one.
void lf_tarpon_set_learning_timeout(int64_t usecs);
std::chrono::microseconds lf_learning_timeout();

// The program has no learning field list, so only RMT_FIELD_LIST_NONE is allowed. Returns 0.
int lf_receive(const phv_data_t& phv, rmt_field_list_t field_list);
