#include "runtime/tables/stateful.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "runtime/instance.h"
#include "util/check.h"

namespace {

std::chrono::steady_clock::time_point time_init;
std::atomic<bool> meter_time_disabled = false;

uint32_t at_most(double tokens, uint32_t limit) {
  return tokens < limit ? static_cast<uint32_t>(tokens) : limit;
}

void refill(meter_queue_t& queue, uint64_t now, uint32_t input) {
  const uint64_t elapsed = now > queue.last_timestamp ? now - queue.last_timestamp : 0;
  const double earned = std::trunc(static_cast<double>(elapsed) * queue.info_rate);
  if (earned > 0) {
    queue.tokens = at_most(queue.tokens + earned, queue.burst_size);
    // Not up to `now`: the time towards the next whole token still counts.
    queue.last_timestamp += static_cast<uint64_t>(earned / queue.info_rate);
  }
  RMT_LOG(TRACE, "adding %u tokens, now have %u %u\n", at_most(earned, UINT32_MAX), queue.tokens,
          input);
}

meter_color_t mark(meter_t& meter, int index, uint32_t input) {
  const std::lock_guard guard(meter.lock);
  meter_instance_t& instance = meter.instances[index];
  const uint64_t now = get_time_since_init();
  for (meter_queue_t& queue : instance.queues) {
    if (queue.valid) refill(queue, now, input);
  }

  meter_color_t color = METER_EXCEED_ACTION_COLOR_RED;
  for (auto queue = instance.queues.rbegin(); queue != instance.queues.rend(); ++queue) {
    if (!queue->valid) continue;
    if (queue->tokens < input) break;
    queue->tokens -= input;
    color = queue->color;
  }
  ++instance.counters[color];
  return color;
}

template <typename Array>
void reset_instances(Array& array) {
  const std::lock_guard guard(array.lock);
  for (auto& instance : array.instances) instance = {};
}

}  // namespace

void stateful_init() { time_init = std::chrono::steady_clock::now(); }

// The program has no arrays to reset.
void stateful_clean_all() {}

int stateful_meter_set_meter_time(int32_t meter_time_disable) {
  meter_time_disabled = meter_time_disable != 0;
  return 0;
}

uint64_t get_time_since_init() {
  if (meter_time_disabled) return 0;
  return (std::chrono::steady_clock::now() - time_init) / std::chrono::microseconds(1);
}

void stateful_init_counters(counter_t& counter, size_t num_instances, const char* name) {
  counter.name = name;
  counter.instances.assign(num_instances, 0);
}

void stateful_init_meters(meter_t& meter, size_t num_instances, const char* name) {
  meter.name = name;
  meter.instances.assign(num_instances, {});
}

void stateful_init_registers(reg_t& reg, size_t num_instances, size_t byte_width) {
  reg.num_instances = num_instances;
  reg.byte_width = byte_width;
  reg.instances.assign(num_instances * byte_width, 0);
}

void stateful_reset_counters(counter_t& counter) { reset_instances(counter); }
void stateful_reset_meters(meter_t& meter) { reset_instances(meter); }
void stateful_reset_registers(reg_t& reg) { reset_instances(reg); }

uint64_t stateful_read_counter(counter_t& counter, int index) {
  const std::lock_guard guard(counter.lock);
  return counter.instances[index];
}

void stateful_write_counter(counter_t& counter, int index, uint64_t value) {
  const std::lock_guard guard(counter.lock);
  counter.instances[index] = value;
}

void stateful_increase_counter(counter_t& counter, int index, uint64_t value) {
  std::unique_lock guard(counter.lock);
  const unsigned long long count = counter.instances[index] += value;
  guard.unlock();
  RMT_LOG(VERBOSE, "counter %s[%d] was incremented, new value is %llu\n", counter.name, index,
          count);
}

void stateful_reset_counter(counter_t& counter, int index) {
  stateful_write_counter(counter, index, 0);
}

void stateful_reset_meter(meter_t& meter, int index) {
  const std::lock_guard guard(meter.lock);
  meter.instances[index] = {};
}

int stateful_meter_set_queue(meter_t& meter, int index, double info_rate, uint32_t burst_size,
                             meter_color_t color) {
  const std::lock_guard guard(meter.lock);
  meter.instances[index].queues[color] = {.valid = true,
                                          .tokens = burst_size,
                                          .info_rate = info_rate,
                                          .burst_size = burst_size,
                                          .color = color};
  return 0;
}

meter_color_t stateful_execute_meter(meter_t& meter, int index, uint32_t input) {
  const meter_color_t color = mark(meter, index, input);
  RMT_LOG(VERBOSE, "meter %s is marking packet %s\n", meter.name, color_to_str(color));
  return color;
}

const char* color_to_str(meter_color_t color) {
  static constexpr const char* NAMES[] = {"GREEN", "YELLOW", "RED"};
  TSW_CHECK(color < METER_EXCEED_ACTION_COLOR_END_);
  return NAMES[color];
}
