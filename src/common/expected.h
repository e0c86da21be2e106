#pragma once
// A value or an error, for operations whose failures are values, not exceptions.
// (std::expected arrives with C++23; this is the part of it the program uses.)

#include <cassert>
#include <utility>
#include <variant>

namespace tarvoke {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E>
class Expected {
 public:
  Expected(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  template <class G>
  Expected(Unexpected<G> failure) : data_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return data_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { assert(has_value()); return std::get<0>(data_); }
  const T& value() const& { assert(has_value()); return std::get<0>(data_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { assert(!has_value()); return std::get<1>(data_); }
  const E& error() const& { assert(!has_value()); return std::get<1>(data_); }
  E&& error() && { assert(!has_value()); return std::get<1>(std::move(data_)); }

 private:
  std::variant<T, E> data_;
};

// Success without a value.
struct Ok {};

}  // namespace tarvoke
