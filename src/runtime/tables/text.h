// Builds descriptions of entries and action data in the caller's buffer, without allocating.
#pragma once

#include <span>

#include "util/bytes.h"

class text_writer_t {
 public:
  // The buffer always holds a terminated text. One that does not fit is a broken invariant.
  explicit text_writer_t(std::span<char> buffer);

  [[gnu::format(printf, 2, 3)]] void print(const char* format, ...);

  // "name: 0x0a000001 (10 0 0 1),\t"; only a 4-byte value has the decimal part.
  void print_value(const char* name, bytes_view_t value);

 private:
  std::span<char> room_;
};
