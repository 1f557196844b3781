#include "runtime/instance.h"

constinit rmt_instance_t rmt_instance;

void rmt_logger_set(p4_logging_f log_fn) { rmt_instance.logger = log_fn; }

void rmt_log_level_set(p4_log_level_t level) { rmt_instance.log_level = level; }

p4_log_level_t rmt_log_level_get() { return rmt_instance.log_level; }

void rmt_transmit_register(rmt_transmit_vector_f tx_fn) { rmt_instance.tx_fn = tx_fn; }
