#pragma once
// Message templates: every "{}" is replaced by the next argument, in order.
// A message is built whole before it is written, so lines from several threads never mix.
// A template is checked when the program is compiled: one with more or fewer holes than
// arguments does not build. (The standard's std::format arrives with GCC 13 and {fmt} would
// have to be cross-built for Windows; this is the small part of either that the messages use.)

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

constexpr std::size_t count_holes(std::string_view tmpl) {
  std::size_t holes = 0;
  for (auto at = tmpl.find("{}"); at != std::string_view::npos; at = tmpl.find("{}", at + 2)) ++holes;
  return holes;
}

}  // namespace format_detail

// A template literal whose holes match `Args`; anything else is a compile-time error.
template <class... Args>
class FormatString {
 public:
  template <class Text>
    requires std::is_convertible_v<const Text&, std::string_view>
  consteval FormatString(const Text& text) : text_(text) {
    if (format_detail::count_holes(text_) != sizeof...(Args)) {
      throw "the template's {} holes and the arguments differ in number";
    }
  }
  constexpr std::string_view get() const { return text_; }

 private:
  std::string_view text_;
};

template <class... Args>
std::string format(FormatString<std::type_identity_t<Args>...> tmpl, const Args&... args) {
  std::string out;
  out.reserve(tmpl.get().size() + 16 * sizeof...(Args));
  format_detail::append_args(out, tmpl.get(), args...);
  return out;
}

// The summary line's seconds: fixed point, exactly two digits after the point.
inline std::string fixed_two_decimals(double value) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string("0.00");
}

}  // namespace tarvoke
