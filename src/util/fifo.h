// A blocking queue that carries ownership of heap records from its writers to its readers.
#pragma once

#include <memory>
#include <utility>

#include "util/circular_buffer.h"

// A record on the heap, from its members in order.
template <typename Record, typename... Members>
std::unique_ptr<Record> make_record(Members&&... members) {
  return std::unique_ptr<Record>(new Record{std::forward<Members>(members)...});
}

template <typename Record>
class fifo_t {
 public:
  using record_ptr = std::unique_ptr<Record>;

  explicit fifo_t(int slots) : cb_(cb_init(slots, CB_WRITE_BLOCK, CB_READ_BLOCK)) {}
  ~fifo_t() {
    while (!cb_empty(*cb_)) read();
  }

  // Waits for room.
  void write(record_ptr record) { cb_write(*cb_, record.release()); }

  // Never waits: without room the record is freed and the result is false.
  [[nodiscard]] bool try_write(record_ptr record) {
    Record* const elem = record.release();
    if (cb_try_write(*cb_, elem)) return true;
    discard(elem);
    return false;
  }

  record_ptr read() { return adopt(cb_read(*cb_)); }

  // Null when nothing arrived in time.
  record_ptr read_with_wait(std::chrono::microseconds timeout) {
    return adopt(cb_read_with_wait(*cb_, timeout));
  }

  int count() { return cb_count(*cb_); }

  // Frees the newest records if they no longer fit.
  void resize(int slots) { cb_resize(*cb_, slots, discard); }

 private:
  static record_ptr adopt(void* elem) { return record_ptr(static_cast<Record*>(elem)); }
  static void discard(void* elem) { adopt(elem).reset(); }

  circular_buffer_ptr cb_;
};
