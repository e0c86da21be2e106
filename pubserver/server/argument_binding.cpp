/*
 * Matches the arguments of an automation call to declared parameters and converts each value to
 * the parameter's type. bind_method and bind_property_put check the shape of the call first, then
 * pass values through is_missing and convert, and stop at the first problem with a result code
 * made by failure. On success, values has one entry per parameter in declared order.
 */
#include "pubserver/server/argument_binding.h"

#include <charconv>

#include "platform/automation_runtime.h"

namespace pubserver {

namespace wire = tarvoke::com::wire;

namespace {

std::optional<std::int32_t> parse_number(const std::u16string& units) {
  std::string ascii;
  for (char16_t unit : units) {
    // Narrowing would drop the high byte and could turn another character into a digit: U+0131
    // would become '1'.
    if (unit > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(unit));
  }
  std::int32_t value = 0;
  const char* first = ascii.data();
  const char* last = ascii.data() + ascii.size();
  // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole text must be a number: empty text, "12a" and 2147483648, which overflows, are all
  // refused.
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

std::u16string text_of_number(std::int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The conversions VariantChangeType makes for these types; nothing where it would fail.
std::optional<BoundValue> convert(const wire::Value& value, ParameterType type) {
  // An empty value yields these defaults: 0, false or an empty text that is not marked null.
  BoundValue bound;
  switch (type) {
    case ParameterType::number:
      switch (value.type) {
        case wire::type_empty: return bound;
        case wire::type_i4: bound.number = value.number; return bound;
        // Automation's true is -1 as a number, whereas a boolean parameter below stores it as 1.
        case wire::type_bool: bound.number = value.number != 0 ? -1 : 0; return bound;
        case wire::type_text: {
          const auto number = parse_number(value.text.value_or(u""));
          if (!number) return std::nullopt;
          bound.number = *number;
          return bound;
        }
        default: return std::nullopt;
      }
    case ParameterType::boolean:
      switch (value.type) {
        case wire::type_empty: return bound;
        case wire::type_i4:
        case wire::type_bool: bound.number = value.number != 0 ? 1 : 0; return bound;
        default: return std::nullopt;
      }
    case ParameterType::text:
      switch (value.type) {
        case wire::type_empty: return bound;
        case wire::type_i4: bound.text = text_of_number(value.number); return bound;
        case wire::type_bool: bound.text = value.number != 0 ? u"True" : u"False"; return bound;
        case wire::type_text:
          // The flag keeps a null text apart from an empty one, since both leave bound.text empty.
          bound.is_null_text = !value.text.has_value();
          bound.text = value.text.value_or(u"");
          return bound;
        default: return std::nullopt;
      }
  }
  return std::nullopt;
}

// A left-out optional argument, as Visual Basic and others pass it.
bool is_missing(const wire::Value& value) {
  // Other error values are not treated as left out; convert refuses them as a type mismatch.
  return value.type == wire::type_error && value.number == DISP_E_PARAMNOTFOUND;
}

Binding failure(std::int32_t result, std::uint32_t argument_error = 0) {
  return Binding{result, argument_error, {}};
}

}  // namespace

Binding bind_method(std::span<const Parameter> parameters,
                    const std::vector<wire::Value>& arguments,
                    const std::vector<std::int32_t>& named) {
  if (!named.empty()) return failure(DISP_E_NONAMEDARGS);
  std::size_t required = 0;
  for (const auto& parameter : parameters) required += parameter.required ? 1 : 0;
  // Only totals are compared here, so required parameters are expected to come before optional
  // ones.
  if (arguments.size() < required || arguments.size() > parameters.size()) {
    return failure(DISP_E_BADPARAMCOUNT);
  }
  Binding binding;
  // Entries start out as nothing, so optional parameters beyond the given arguments need no
  // further step.
  binding.values.resize(parameters.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // With three arguments, parameter 0 takes arguments[2] and parameter 2 takes arguments[0].
    // Errors report this index, not the parameter's position.
    const auto index = static_cast<std::uint32_t>(arguments.size() - 1 - i);  // DISPPARAMS order
    const wire::Value& argument = arguments[index];
    if (is_missing(argument)) {
      if (parameters[i].required) return failure(DISP_E_PARAMNOTFOUND, index);
      continue;
    }
    auto value = convert(argument, parameters[i].type);
    if (!value) return failure(DISP_E_TYPEMISMATCH, index);
    binding.values[i] = std::move(*value);
  }
  return binding;
}

Binding bind_property_put(const Parameter& parameter, const std::vector<wire::Value>& arguments,
                          const std::vector<std::int32_t>& named) {
  if (named.size() != 1 || named[0] != DISPID_PROPERTYPUT) return failure(DISP_E_PARAMNOTFOUND);
  if (arguments.size() != 1) return failure(DISP_E_BADPARAMCOUNT);
  // A put needs its value, so the missing marker is refused whether or not the parameter is marked
  // required.
  if (is_missing(arguments[0])) return failure(DISP_E_PARAMNOTFOUND, 0);
  auto value = convert(arguments[0], parameter.type);
  if (!value) return failure(DISP_E_TYPEMISMATCH, 0);
  Binding binding;
  binding.values.push_back(std::move(*value));
  return binding;
}

}  // namespace pubserver
