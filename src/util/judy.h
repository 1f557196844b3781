// Owners of the Judy arrays. The caller serialises access.
//
// A failure inside the library (no memory, a corrupt array) is reported on standard error with the
// place of the call, and ends the process with status 1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

struct call_site_t {
  // Not explicit: a defaulted argument of this type takes the place of the caller.
  call_site_t(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : file(file), line(line) {}

  const char* file;
  int line;
};

// A set of integers.
class judy_set_t {
 public:
  judy_set_t() = default;
  judy_set_t(const judy_set_t&) = delete;
  judy_set_t& operator=(const judy_set_t&) = delete;
  ~judy_set_t() { clear(); }

  // Both are false when there was nothing to change.
  bool insert(uint64_t index, call_site_t at = {});
  bool erase(uint64_t index, call_site_t at = {});
  void clear(call_site_t at = {});

  bool contains(uint64_t index, call_site_t at = {}) const;
  uint64_t count(call_site_t at = {}) const;
  uint64_t first_absent(call_site_t at = {}) const;
  std::optional<uint64_t> first(call_site_t at = {}) const;
  std::optional<uint64_t> next(uint64_t after, call_site_t at = {}) const;

 private:
  void* array_ = nullptr;
};

// The untyped half of judy_map_t.
class judy_pointer_map_t {
 public:
  judy_pointer_map_t(const judy_pointer_map_t&) = delete;
  judy_pointer_map_t& operator=(const judy_pointer_map_t&) = delete;

  // False when the index held nothing.
  bool erase(uint64_t index, call_site_t at = {});
  void clear(call_site_t at = {});

 protected:
  explicit judy_pointer_map_t(void (*destroy)(void*)) : destroy_(destroy) {}
  ~judy_pointer_map_t() { clear(); }

  uint64_t add_pointer(void* value, call_site_t at);
  void* find_pointer(uint64_t index, call_site_t at) const;

 private:
  void* array_ = nullptr;
  void (*destroy_)(void*);
};

// A map from integers to objects that it owns.
template <typename T>
class judy_map_t : public judy_pointer_map_t {
 public:
  judy_map_t() : judy_pointer_map_t([](void* value) { delete static_cast<T*>(value); }) {}

  // Stores `value` at the lowest free index, which it returns.
  uint64_t add(std::unique_ptr<T> value, call_site_t at = {}) {
    return add_pointer(value.release(), at);
  }

  T* find(uint64_t index, call_site_t at = {}) const {
    return static_cast<T*>(find_pointer(index, at));
  }
};
