#pragma once
// Checks the arguments of one automation call against a member's parameters, as an
// automation server does: the count, named arguments, and each value converted to the
// parameter's type where the conversion is a plain one (number to text, Boolean to number…).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/wire/frame_codec.h"

namespace pubserver {

enum class ParameterType { number, boolean, text };

struct Parameter {
  const char* name;
  ParameterType type;
  bool required;
};

// One parameter's value after conversion; nothing for an optional parameter left out.
struct BoundValue {
  std::int32_t number = 0;  // number: the value; boolean: 0 or 1
  std::u16string text;
  bool is_null_text = false;  // a null BSTR, which is not the same as an empty text to a caller
};
using BoundArguments = std::vector<std::optional<BoundValue>>;

// The outcome of binding: S_OK-style `result` 0 with one entry per parameter, or the failing
// HRESULT and, for type errors and missing parameters, the argument's index in DISPPARAMS order.
struct Binding {
  std::int32_t result = 0;
  std::uint32_t argument_error = 0;
  BoundArguments values;
};

// A method call: positional arguments only, given last-first as DISPPARAMS holds them.
Binding bind_method(std::span<const Parameter> parameters,
                    const std::vector<tarvoke::com::wire::Value>& arguments,
                    const std::vector<std::int32_t>& named);

// A property put: exactly one value, named DISPID_PROPERTYPUT.
Binding bind_property_put(const Parameter& parameter,
                          const std::vector<tarvoke::com::wire::Value>& arguments,
                          const std::vector<std::int32_t>& named);

}  // namespace pubserver
