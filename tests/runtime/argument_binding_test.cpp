// Argument checks of the server: counts, named arguments, types and their conversions.

#include <gtest/gtest.h>

#include "platform/automation_runtime.h"
#include "pubserver/server/argument_binding.h"

namespace {

namespace wire = tarvoke::com::wire;
using pubserver::Parameter;
using pubserver::ParameterType;

// Each of these makers fills the members in one order: type tag, number, optional text, object id.
// Members that the type does not use stay zero or unset.
wire::Value i4(std::int32_t n) { return {wire::type_i4, n, {}, 0}; }
// True is -1, as in VARIANT_BOOL, and this shows when a Boolean is converted to a number.
wire::Value boolean(bool b) { return {wire::type_bool, b ? -1 : 0, {}, 0}; }
wire::Value text(std::u16string t) { return {wire::type_text, 0, std::move(t), 0}; }
// An unset optional, not a zero-length string, is what makes this a null text.
wire::Value null_text() { return {wire::type_text, 0, std::nullopt, 0}; }
wire::Value object(std::uint32_t id) { return {wire::type_object, 0, {}, id}; }
// Automation callers mark a skipped argument with this error value, so it takes up a position but
// counts as not given.
wire::Value missing() { return {wire::type_error, DISP_E_PARAMNOTFOUND, {}, 0}; }
wire::Value empty() { return {}; }

// (Name As String, Count As Long, [Flag As Boolean])
constexpr Parameter parameters[] = {
    {"Name", ParameterType::text, true},
    {"Count", ParameterType::number, true},
    {"Flag", ParameterType::boolean, false},
};

// Arguments are listed here in parameter order; DISPPARAMS holds them last-first.
std::vector<wire::Value> dispparams(std::vector<wire::Value> in_order) {
  // With n arguments, parameter i ends up at index n-1-i: {"a", 2, True} is handed over as {True,
  // 2, "a"}.
  return {in_order.rbegin(), in_order.rend()};
}

TEST(ArgumentBinding, MethodCallsAreCheckedAsAnAutomationServerChecksThem) {
  struct Case {
    const char* what;
    std::vector<wire::Value> arguments;  // parameter order
    std::vector<std::int32_t> named;
    HRESULT result;
    // The index counts in the reversed list. With two arguments Name is 1 and Count is 0; with
    // three, Flag is 0.
    std::uint32_t argument_error;  // DISPPARAMS index, when result names one
  };
  const Case cases[] = {
      {"all three", {text(u"a"), i4(2), boolean(true)}, {}, S_OK, 0},
      {"optional left off", {text(u"a"), i4(2)}, {}, S_OK, 0},
      {"optional passed as missing", {text(u"a"), i4(2), missing()}, {}, S_OK, 0},
      {"too few", {text(u"a")}, {}, DISP_E_BADPARAMCOUNT, 0},
      {"none", {}, {}, DISP_E_BADPARAMCOUNT, 0},
      {"too many", {text(u"a"), i4(2), boolean(true), i4(4)}, {}, DISP_E_BADPARAMCOUNT, 0},
      {"required passed as missing", {missing(), i4(2)}, {}, DISP_E_PARAMNOTFOUND, 1},
      {"object for text", {object(5), i4(2)}, {}, DISP_E_TYPEMISMATCH, 1},
      {"non-number text for a number", {text(u"a"), text(u"2x")}, {}, DISP_E_TYPEMISMATCH, 0},
      {"text for a Boolean", {text(u"a"), i4(2), text(u"yes")}, {}, DISP_E_TYPEMISMATCH, 0},
      {"named arguments", {text(u"a"), i4(2)}, {0}, DISP_E_NONAMEDARGS, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto binding = pubserver::bind_method(parameters, dispparams(c.arguments), c.named);
    EXPECT_EQ(binding.result, c.result);
    // The other results blame no single argument, so the 0 in their rows is only filler and is not
    // compared.
    if (c.result == DISP_E_PARAMNOTFOUND || c.result == DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(binding.argument_error, c.argument_error);
    }
  }
}

TEST(ArgumentBinding, PlainConversionsAreMade) {
  // The values come back in parameter order although the arguments went in reversed. The number
  // -12 becomes decimal text, "+42" is read with its sign, and any nonzero number such as 7
  // becomes 1 for a Boolean parameter.
  const auto binding =
      pubserver::bind_method(parameters, dispparams({i4(-12), text(u"+42"), i4(7)}), {});
  ASSERT_EQ(binding.result, S_OK);
  EXPECT_EQ(binding.values[0]->text, u"-12");
  EXPECT_EQ(binding.values[1]->number, 42);
  EXPECT_EQ(binding.values[2]->number, 1);

  const auto from_bool = pubserver::bind_method(parameters, dispparams({boolean(true), boolean(true)}), {});
  ASSERT_EQ(from_bool.result, S_OK);
  EXPECT_EQ(from_bool.values[0]->text, u"True");
  EXPECT_EQ(from_bool.values[1]->number, -1);
  // An optional parameter that was left off still has its place in values, but that place holds
  // nothing. Test it before dereferencing.
  EXPECT_FALSE(from_bool.values[2]);

  // An empty value counts as given, unlike a missing one, so it satisfies a required parameter and
  // is converted to the default of that type.
  const auto empties = pubserver::bind_method(parameters, dispparams({empty(), empty()}), {});
  ASSERT_EQ(empties.result, S_OK);
  EXPECT_EQ(empties.values[0]->text, u"");
  EXPECT_EQ(empties.values[1]->number, 0);

  const auto null = pubserver::bind_method(parameters, dispparams({null_text(), i4(0)}), {});
  ASSERT_EQ(null.result, S_OK);
  EXPECT_TRUE(null.values[0]->is_null_text);

  // 2147483648 is one more than the largest signed 32-bit number. It must be refused, not wrapped
  // round to -2147483648.
  const auto overflow = pubserver::bind_method(parameters, dispparams({text(u"a"), text(u"2147483648")}), {});
  EXPECT_EQ(overflow.result, DISP_E_TYPEMISMATCH);
}

TEST(ArgumentBinding, PropertyPutNeedsExactlyOneValueNamedPropertyPut) {
  const Parameter value = {"Value", ParameterType::number, true};
  // Automation passes the new value of a property as a named argument with this reserved id. An
  // unnamed value, or one under another id, is reported as a parameter not found.
  EXPECT_EQ(pubserver::bind_property_put(value, {i4(3)}, {DISPID_PROPERTYPUT}).result, S_OK);
  EXPECT_EQ(pubserver::bind_property_put(value, {i4(3)}, {}).result, DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(pubserver::bind_property_put(value, {i4(3)}, {0}).result, DISP_E_PARAMNOTFOUND);
  // The id list is correct here, so the result comes from the second value alone.
  EXPECT_EQ(pubserver::bind_property_put(value, {i4(3), i4(4)}, {DISPID_PROPERTYPUT}).result,
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(pubserver::bind_property_put(value, {object(1)}, {DISPID_PROPERTYPUT}).result,
            DISP_E_TYPEMISMATCH);
}

}  // namespace
