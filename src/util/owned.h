// Who frees what: owning types for handles and descriptors, and the one exception.
#pragma once

#include <unistd.h>

#include <memory>
#include <utility>

template <auto release>
struct release_with {
  template <typename T>
  void operator()(T* handle) const {
    release(handle);
  }
};

// Owns a T that is given back by calling `release`.
template <typename T, auto release>
using owned = std::unique_ptr<T, release_with<release>>;

// Owns a file descriptor; a negative one stands for none.
class unique_fd {
 public:
  explicit unique_fd(int fd = -1) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  unique_fd& operator=(unique_fd other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~unique_fd() {
    if (fd_ >= 0) close(fd_);
  }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Makes state that threads use until the process ends. Nothing stops those threads, so a
// destructor run at exit would pull it from under them: it is never destroyed.
template <typename T, typename... Args>
T& never_destroyed(Args&&... args) {
  return *new T(std::forward<Args>(args)...);
}
