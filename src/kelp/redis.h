// Commands over a registry connection, for db.cc. Each takes a hiredis format, checks the form of
// the reply, and on any failure leaves the reason for kelp_db_error.
#pragma once

#include <optional>
#include <string>

#include "kelp/db.h"

// For a command that answers with a number; none when it fails.
std::optional<long long> redis_integer(kelp_db_cxt_t& c, const char* format, ...);

// For a command that answers "OK"; false when it fails.
bool redis_ok(kelp_db_cxt_t& c, const char* format, ...);

enum redis_lookup_t { REDIS_FOUND, REDIS_ABSENT, REDIS_FAILED };

// For a command that answers with a value, which must be at least `size` bytes long. Copies that
// many to `value`.
redis_lookup_t redis_value(kelp_db_cxt_t& c, void* value, size_t size, const char* format, ...);

// Records a failure that the caller has found, and returns KELP_DB_FAILURE.
int redis_fail(kelp_db_cxt_t& c, std::string reason);
