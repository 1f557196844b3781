// Collects what other threads hand over, for the test to take out in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "support/await.h"
#include "support/bytes.h"

struct port_frame_t {
  int port;
  bytes_t bytes;

  bool operator==(const port_frame_t&) const = default;
};

std::ostream& operator<<(std::ostream& out, const port_frame_t& frame);

template <typename T>
class inbox_t {
 public:
  // Waits while the inbox is shut.
  void put(T item) {
    std::unique_lock guard(mutex_);
    // Counted under the same mutex that the wait releases, so others see a count above zero only
    // while a thread is held up here.
    ++waiting_;
    changed_.wait(guard, [&] { return !shut_; });
    --waiting_;
    items_.push_back(std::move(item));
    // Takers and held-up putters share one condition variable, so waking a single thread could
    // pick one that cannot go on.
    changed_.notify_all();
  }

  // Works on a shut inbox too, for items that were put before. Throws after PATIENCE if none
  // comes.
  T take() {
    std::unique_lock guard(mutex_);
    if (!changed_.wait_for(guard, PATIENCE, [&] { return !items_.empty(); })) {
      throw std::runtime_error("nothing arrived");
    }
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  // Does not wait; the result may be empty.
  std::deque<T> take_all() {
    const std::lock_guard guard(mutex_);
    return std::exchange(items_, {});
  }

  void shut(bool shut) {
    const std::lock_guard guard(mutex_);
    shut_ = shut;
    changed_.notify_all();
  }

  bool is_holding_someone_up() {
    const std::lock_guard guard(mutex_);
    return waiting_ > 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> items_;
  bool shut_ = false;
  int waiting_ = 0;
};
