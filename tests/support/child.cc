/*
 * Runs other programs with their two output streams sent to numbered files, which are read back
 * whole whenever a test asks. An empty `status_` means that the process has not been reaped, so
 * its pid is still its own; signalling, waiting and destruction all depend on that. Redis is built
 * on the same class, with the server as one child and each question as another, short-lived one.
 */
#include "support/child.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <system_error>

#include "support/network.h"
#include "support/tcp.h"

child_t::child_t(const std::vector<std::string>& command) {
  static int started = 0;
  files_ = "/scratch/child" + std::to_string(++started);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, (files_ + ".out").c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&files, 2, (files_ + ".err").c_str(), O_WRONLY | O_CREAT, 0600);
  // Whoever started the tests may have had signals ignored.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Without this flag the spawn ignores the signal set above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  const int error = posix_spawnp(&pid_, argv[0], &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns its error instead of setting errno. Throwing here skips the destructor,
  // so nothing is killed or waited for when there is no process.
  if (error != 0) throw std::system_error(error, std::generic_category(), command[0]);
}

child_t::~child_t() {
  if (!status_) {
    signal(SIGKILL);
    // Reaping comes before reading, so that the process can write no more to the file searched
    // below.
    waitpid(pid_, nullptr, 0);
  }
  const std::string text = err();
  for (const char* mark : {"Sanitizer", "runtime error:", "Assertion"}) {
    const size_t at = text.find(mark);
    // Starts at the beginning of the line with the mark. On the first line rfind gives npos, and
    // adding 1 wraps that to 0.
    if (at != text.npos) ADD_FAILURE() << text.substr(text.rfind('\n', at) + 1, 10'000);
  }
}

void child_t::signal(int number) {
  // Once reaped, the pid may belong to another process.
  if (!status_) kill(pid_, number);
}

int child_t::wait() {
  if (status_) return *status_;
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the process runs. On a timeout `status_` stays empty, so
  // the destructor still kills the process.
  if (!eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) {
    throw std::runtime_error("the process did not end: " + err());
  }
  // Exit code 3 gives 3; death by SIGKILL gives -9.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return *status_;
}

std::string child_t::out() const { return read_file(files_ + ".out"); }
std::string child_t::err() const { return read_file(files_ + ".err"); }

bool child_t::eventually_says(const std::string& text) const {
  return eventually([&] { return (out() + err()).find(text) != std::string::npos; });
}

redis_server_t::redis_server_t() : child_t({"redis-server", "--save", ""}) {
  // The base class has started the server by now; if this line throws, its destructor still kills
  // it.
  const tcp_t listening(6379);
}

std::string redis_server_t::ask(const std::string& command) {
  // The shell splits and unquotes `command`, so arguments with spaces need their own quotes.
  child_t cli({"sh", "-c", "redis-cli --raw " + command});
  cli.wait();
  std::string reply = cli.out();
  if (reply.ends_with('\n')) reply.pop_back();
  return reply;
}
