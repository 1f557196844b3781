// Other programs, for tests that run inside the sandbox.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// A process whose output goes to files. Destroying it kills it, and fails the test if a sanitizer
// has reported anything.
class child_t {
 public:
  explicit child_t(const std::vector<std::string>& command);
  child_t(const child_t&) = delete;
  ~child_t();

  pid_t pid() const { return pid_; }
  void signal(int number);

  // The exit status, or minus the signal that ended it. Throws when it does not end.
  int wait();

  std::string out() const;
  std::string err() const;

  // On either stream.
  [[nodiscard]] bool eventually_says(const std::string& text) const;

 private:
  std::string files_;
  pid_t pid_ = 0;
  std::optional<int> status_;
};

// A real server on the default port.
class redis_server_t : public child_t {
 public:
  redis_server_t();

  // The reply as redis-cli gives it raw, without the final line end.
  static std::string ask(const std::string& command);
};
