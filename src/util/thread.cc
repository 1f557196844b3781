/*
 * Starts detached threads that set their own name first, because prctl names only the calling
 * thread.
 */
#include "util/thread.h"

#include <sys/prctl.h>

#include <thread>
#include <utility>

void name_this_thread(const std::string& name) { prctl(PR_SET_NAME, name.c_str()); }

void start_thread(std::string name, std::function<void()> body) {
  std::thread([name = std::move(name), body = std::move(body)] {
    name_this_thread(name);
    body();
  }).detach();
}
