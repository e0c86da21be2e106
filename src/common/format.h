#pragma once
// Message templates: every "{}" is replaced by the next argument, in order.
// A message is built whole before it is written, so lines from several threads never mix.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace tarvoke {

namespace format_detail {

inline void append_arg(std::string& out, std::string_view text) { out.append(text); }
inline void append_arg(std::string& out, const std::string& text) { out.append(text); }
inline void append_arg(std::string& out, const char* text) { out.append(text); }

template <class N>
  requires std::is_integral_v<N>
void append_arg(std::string& out, N number) {
  if constexpr (std::is_same_v<N, bool>) {
    out.append(number ? "true" : "false");
  } else {
    out.append(std::to_string(number));
  }
}

inline void append_args(std::string& out, std::string_view tmpl) { out.append(tmpl); }

template <class First, class... Rest>
void append_args(std::string& out, std::string_view tmpl, const First& first, const Rest&... rest) {
  const auto hole = tmpl.find("{}");
  if (hole == std::string_view::npos) {
    out.append(tmpl);
    return;
  }
  out.append(tmpl.substr(0, hole));
  append_arg(out, first);
  append_args(out, tmpl.substr(hole + 2), rest...);
}

}  // namespace format_detail

template <class... Args>
std::string format(std::string_view tmpl, const Args&... args) {
  std::string out;
  out.reserve(tmpl.size() + 16 * sizeof...(Args));
  format_detail::append_args(out, tmpl, args...);
  return out;
}

// "{:.2}" of the summary line: fixed point, exactly two digits after the point.
inline std::string fixed_two_decimals(double value) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string("0.00");
}

}  // namespace tarvoke
