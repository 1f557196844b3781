// Invariants that are checked in every build. A value from outside the process must never reach
// one: it is refused where it comes in.
#pragma once

[[noreturn]] void check_failed(const char* condition, const char* file, int line);

#define TSW_CHECK(condition) ((condition) ? void(0) : check_failed(#condition, __FILE__, __LINE__))
