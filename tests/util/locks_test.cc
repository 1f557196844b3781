#include "util/locks.h"

#include <gtest/gtest.h>

#include <shared_mutex>
#include <thread>

#include "support/await.h"
#include "util/atomic_int.h"

namespace {

TEST(RwLock, AWaitingWriterGoesBeforeLaterReaders) {
  atomic_int_t atom;
  std::shared_lock first_reader(atom.lock);
  const std::jthread writer([&] { write_atomic_int(atom, 7); });

  std::jthread second_reader([&] {
    EXPECT_TRUE(eventually([&] { return !std::shared_lock(atom.lock, std::try_to_lock); }));
  });
  second_reader.join();
  first_reader.unlock();
  EXPECT_EQ(read_atomic_int(atom), 7);
}

TEST(FairMutex, Excludes) {
  fair_mutex_t mutex;
  int total = 0;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 1000; ++i) {
          const std::lock_guard guard(mutex);
          const int seen = total;
          std::this_thread::yield();
          total = seen + 1;
        }
      });
    }
  }
  EXPECT_EQ(total, 4000);
}

}  // namespace
