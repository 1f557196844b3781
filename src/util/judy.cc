/*
 * Sends each call to the Judy library through one checker that ends the process on an error, so
 * the methods need handle only real answers. The set stores bare indexes; the map stores pointers
 * and hands them to its destroy function before their entries go.
 */
#include "util/judy.h"

#include <Judy.h>

#include <cstdio>

#include "util/process.h"

namespace {

template <typename Function, typename... Args>
auto call_judy(call_site_t at, const char* name, Function function, Args... args) {
  // Zeroed, because the library fills it in only on failure.
  JError_t error{};
  const auto result = function(args..., &error);
  if (JU_ERRNO(&error) != JU_ERRNO_NONE) {
    std::fprintf(stderr, "File '%s', line %d: %s(), JU_ERRNO_* == %d, ID == %d\n", at.file, at.line,
                 name, JU_ERRNO(&error), JU_ERRID(&error));
    process_exit(1);
  }
  return result;
}

}  // namespace

// Usable only where a call site named `at` is in scope.
#define JUDY(function, ...) call_judy(at, #function, function, __VA_ARGS__)

bool judy_set_t::insert(uint64_t index, call_site_t at) { return JUDY(Judy1Set, &array_, index); }

bool judy_set_t::erase(uint64_t index, call_site_t at) { return JUDY(Judy1Unset, &array_, index); }

void judy_set_t::clear(call_site_t at) { JUDY(Judy1FreeArray, &array_); }

bool judy_set_t::contains(uint64_t index, call_site_t at) const {
  return JUDY(Judy1Test, array_, index);
}

uint64_t judy_set_t::count(call_site_t at) const {
  return JUDY(Judy1Count, array_, Word_t{0}, ~Word_t{0});
}

uint64_t judy_set_t::first_absent(call_site_t at) const {
  Word_t index = 0;
  JUDY(Judy1FirstEmpty, array_, &index);
  return index;
}

std::optional<uint64_t> judy_set_t::first(call_site_t at) const {
  Word_t index = 0;
  if (!JUDY(Judy1First, array_, &index)) return std::nullopt;
  return index;
}

// Judy1Next looks strictly beyond the index, so passing back each result walks the set in
// ascending order.
std::optional<uint64_t> judy_set_t::next(uint64_t after, call_site_t at) const {
  Word_t index = after;
  if (!JUDY(Judy1Next, array_, &index)) return std::nullopt;
  return index;
}

uint64_t judy_pointer_map_t::add_pointer(void* value, call_site_t at) {
  Word_t index = 0;
  // Erased indexes are reused: with 0, 1 and 2 stored and 1 erased, the next value gets 1.
  JUDY(JudyLFirstEmpty, array_, &index);
  *JUDY(JudyLIns, &array_, index) = value;
  return index;
}

void* judy_pointer_map_t::find_pointer(uint64_t index, call_site_t at) const {
  // The library returns the address of the entry, or null when the index is absent.
  void** const value = JUDY(JudyLGet, array_, index);
  return value ? *value : nullptr;
}

bool judy_pointer_map_t::erase(uint64_t index, call_site_t at) {
  // Comes before the deletion, which loses the pointer. An absent index passes null, which the
  // delete in judy_map_t accepts.
  destroy_(find_pointer(index, at));
  return JUDY(JudyLDel, &array_, index);
}

void judy_pointer_map_t::clear(call_site_t at) {
  Word_t index = 0;
  void** value = JUDY(JudyLFirst, array_, &index);
  // Freeing the array does not free the objects its entries point to, so they go first.
  for (; value; value = JUDY(JudyLNext, array_, &index)) destroy_(*value);
  JUDY(JudyLFreeArray, &array_);
}
