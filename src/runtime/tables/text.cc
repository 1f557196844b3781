#include "runtime/tables/text.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/phv/fields.h"
#include "util/check.h"

text_writer_t::text_writer_t(std::span<char> buffer) : room_(buffer) {
  const size_t max_length = buffer.size();
  TSW_CHECK(max_length > 0);
  buffer[0] = '\0';
}

void text_writer_t::print(const char* format, ...) {
  const size_t max_entry_length = room_.size();
  va_list args;
  va_start(args, format);
  const size_t bytes_output = std::vsnprintf(room_.data(), max_entry_length, format, args);
  va_end(args);
  TSW_CHECK(bytes_output < max_entry_length);
  room_ = room_.subspan(bytes_output);
}

void text_writer_t::print_value(const char* name, bytes_view_t value) {
  print("%s: 0x%0*llx", name, static_cast<int>(2 * value.size()),
        static_cast<unsigned long long>(load_big_endian(value)));
  if (value.size() == PHV_WORD_SIZE) {
    print(" (%hhu %hhu %hhu %hhu)", value[0], value[1], value[2], value[3]);
  }
  print(",\t");
}
