#include "kelp/redis.h"

#include <hiredis/hiredis.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>

struct kelp_db_cxt_t {
  owned<redisContext, redisFree> redis;
  std::string error = {};
};

namespace {

constexpr timeval TIMEOUT{.tv_sec = 1, .tv_usec = 0};

using reply_ptr = owned<redisReply, freeReplyObject>;

// hiredis uses write(2), so a lost connection would raise SIGPIPE in the calling thread.
class sigpipe_guard_t {
 public:
  sigpipe_guard_t() {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_);
  }

  ~sigpipe_guard_t() {
    const timespec no_wait{};
    sigtimedwait(&sigpipe_, nullptr, &no_wait);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t sigpipe_;
  sigset_t previous_;
};

// Null when the command fails or the server refuses it.
reply_ptr run(kelp_db_cxt_t& c, const char* format, va_list args) {
  // After one failure, a late reply could be taken for the answer to the next command.
  if (c.redis->err != 0) return nullptr;

  const sigpipe_guard_t guard;
  reply_ptr reply(static_cast<redisReply*>(redisvCommand(c.redis.get(), format, args)));
  if (!reply) {
    const bool timed_out = c.redis->err == REDIS_ERR_IO && errno == EAGAIN;
    c.error = timed_out ? "the server did not answer in time" : c.redis->errstr;
  } else if (reply->type == REDIS_REPLY_ERROR) {
    c.error.assign(reply->str, reply->len);
    reply.reset();
  }
  return reply;
}

bool has_type(kelp_db_cxt_t& c, const reply_ptr& reply, int type) {
  if (reply && reply->type != type) c.error = "unexpected reply";
  return reply && reply->type == type;
}

}  // namespace

kelp_db_ptr kelp_db_connect(const char* ip, uint16_t port) {
  owned<redisContext, redisFree> redis(redisConnectWithTimeout(ip, port, TIMEOUT));
  if (!redis || redis->err != 0 || redisSetTimeout(redis.get(), TIMEOUT) != REDIS_OK)
    return nullptr;
  return kelp_db_ptr(new kelp_db_cxt_t{std::move(redis)});
}

void kelp_db_free(kelp_db_cxt_t* c) { delete c; }

const std::string& kelp_db_error(const kelp_db_cxt_t& c) { return c.error; }

std::optional<long long> redis_integer(kelp_db_cxt_t& c, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const reply_ptr reply = run(c, format, args);
  va_end(args);
  if (!has_type(c, reply, REDIS_REPLY_INTEGER)) return std::nullopt;
  return reply->integer;
}

bool redis_ok(kelp_db_cxt_t& c, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const reply_ptr reply = run(c, format, args);
  va_end(args);
  return has_type(c, reply, REDIS_REPLY_STATUS);
}

redis_lookup_t redis_value(kelp_db_cxt_t& c, void* value, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const reply_ptr reply = run(c, format, args);
  va_end(args);
  if (reply && reply->type == REDIS_REPLY_NIL) return REDIS_ABSENT;
  if (!has_type(c, reply, REDIS_REPLY_STRING)) return REDIS_FAILED;
  if (reply->len < size) {
    c.error = "the stored record is too short";
    return REDIS_FAILED;
  }
  std::memcpy(value, reply->str, size);
  return REDIS_FOUND;
}

int redis_fail(kelp_db_cxt_t& c, std::string reason) {
  c.error = std::move(reason);
  return KELP_DB_FAILURE;
}
