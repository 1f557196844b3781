// Arrays of counters, meters and registers, for programs that declare them; `tarpon` declares
// none. Each array has one mutex, so any thread may use it. Indexes are the caller's to check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

enum meter_color_t {
  METER_EXCEED_ACTION_COLOR_GREEN,
  METER_EXCEED_ACTION_COLOR_YELLOW,
  METER_EXCEED_ACTION_COLOR_RED,
  METER_EXCEED_ACTION_COLOR_END_
};

struct counter_t {
  const char* name = nullptr;

  std::mutex lock;
  std::vector<uint64_t> instances;
};

struct reg_t {
  size_t num_instances = 0;
  size_t byte_width = 0;

  std::mutex lock;
  std::vector<uint8_t> instances;
};

// A token bucket.
struct meter_queue_t {
  bool valid = false;           // An unconfigured bucket takes no part.
  uint64_t last_timestamp = 0;  // The meter time up to which tokens have been credited.
  uint32_t tokens = 0;
  double info_rate = 0;  // Tokens per microsecond.
  uint32_t burst_size = 0;
  meter_color_t color = METER_EXCEED_ACTION_COLOR_GREEN;
};

// Both arrays are indexed by colour.
struct meter_instance_t {
  std::array<meter_queue_t, METER_EXCEED_ACTION_COLOR_END_> queues;
  std::array<uint64_t, METER_EXCEED_ACTION_COLOR_END_> counters{};
};

struct meter_t {
  const char* name = nullptr;

  std::mutex lock;
  std::vector<meter_instance_t> instances;
};

// Starts the meters' clock.
void stateful_init();
void stateful_clean_all();

// Non-zero freezes the meters' clock at 0. Returns 0.
int stateful_meter_set_meter_time(int32_t meter_time_disable);

// Meter time, in microseconds.
uint64_t get_time_since_init();

// Names are referenced, not copied.
void stateful_init_counters(counter_t& counter, size_t num_instances, const char* name);
void stateful_init_meters(meter_t& meter, size_t num_instances, const char* name);
void stateful_init_registers(reg_t& reg, size_t num_instances, size_t byte_width);

void stateful_reset_counters(counter_t& counter);
void stateful_reset_meters(meter_t& meter);
void stateful_reset_registers(reg_t& reg);

uint64_t stateful_read_counter(counter_t& counter, int index);
void stateful_write_counter(counter_t& counter, int index, uint64_t value);
void stateful_increase_counter(counter_t& counter, int index, uint64_t value);
void stateful_reset_counter(counter_t& counter, int index);

void stateful_reset_meter(meter_t& meter, int index);

// The bucket starts full. Returns 0.
int stateful_meter_set_queue(meter_t& meter, int index, double info_rate, uint32_t burst_size,
                             meter_color_t color);

// Colours a packet that costs `input` tokens. With a green bucket for the committed rate and a
// yellow one for the peak rate, this is the colour-blind marker of RFC 2698.
meter_color_t stateful_execute_meter(meter_t& meter, int index, uint32_t input);

const char* color_to_str(meter_color_t color);
