// The one VARIANT <-> wire mapping that the Linux runtime's proxy and the Windows pubserver both
// use: built for Linux against the runtime's own vocabulary and for Windows against oleaut32, so
// the two ends are checked to read an argument the same way.

#include "platform/wire/variant_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace wire = tarvoke::com::wire;

// Checks the mapping between VARIANT and the wire's Value in both directions, and the filling of
// an EXCEPINFO from a wire Exception. Arguments pass through value_from_variant, which follows
// references and asks a resolver callback for the number of an interface pointer. Results come
// back through variant_from_value, which hands any string to the caller to free. Argument variants
// only borrow what they point to, so the locals behind them must outlive the conversion.
VARIANT variant_of(VARTYPE type) {
  VARIANT v;
  VariantInit(&v);
  v.vt = type;
  return v;
}

// The mapping only hands interfaces to the resolver; these two are never called through.
IDispatch* const own_object = reinterpret_cast<IDispatch*>(std::uintptr_t{0x1000});
IDispatch* const foreign_object = reinterpret_cast<IDispatch*>(std::uintptr_t{0x2000});

// Acts as the resolver: own_object gives 42, and anything else, null included, gives
// DISP_E_TYPEMISMATCH. The null interface case therefore passes only if the mapping deals with
// null without relying on this answer.
tarvoke::Expected<std::uint32_t, HRESULT> object_id_of(IDispatch* object) {
  if (object == own_object) return 42u;
  return tarvoke::unexpected(DISP_E_TYPEMISMATCH);
}

// Frees its string at the end of the scope. Variants that borrow value must not go through
// VariantClear, which would free the same string a second time.
struct OwnedBstr {
  explicit OwnedBstr(const std::u16string& text) : value(wire::bstr_from_text(text)) {}
  ~OwnedBstr() { SysFreeString(value); }
  BSTR value;
};

TEST(VariantValues, ArgumentsByValueAndByReferenceTravelAsTheirValue) {
  OwnedBstr path(u"C:\\a.pub");
  LONG number = 7;
  SCODE missing = DISP_E_PARAMNOTFOUND;
  VARIANT_BOOL flag = VARIANT_TRUE;
  // VT_BYREF | VT_BSTR needs the address of a BSTR variable, not the string pointer itself, hence
  // this extra variable.
  BSTR path_variable = path.value;
  IDispatch* object_variable = own_object;
  VARIANT inner = variant_of(VT_I4);
  inner.lVal = 9;
  // Gives the last case two hops: the argument points to this variant, which points to
  // path_variable, which holds the text.
  VARIANT inner_reference = variant_of(VT_BYREF | VT_BSTR);
  inner_reference.pbstrVal = &path_variable;

  struct Case {
    const char* name;
    VARIANT argument;
    wire::Value expected;
  };
  std::vector<Case> cases;
  // Each set callback fills the union member that belongs to type. The stored variant keeps
  // pointing at the locals above, so changing one of them before the loop would change the case.
  auto add = [&](const char* name, VARTYPE type, auto&& set, wire::Value expected) {
    VARIANT v = variant_of(type);
    set(v);
    cases.push_back({name, v, expected});
  };
  add("empty", VT_EMPTY, [](VARIANT&) {}, {wire::type_empty, 0, {}, 0});
  add("i4", VT_I4, [](VARIANT& v) { v.lVal = -5; }, {wire::type_i4, -5, {}, 0});
  // VARIANT_TRUE is -1, and the wire carries that number rather than 1.
  add("bool", VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }, {wire::type_bool, -1, {}, 0});
  // Automation marks an omitted optional argument as VT_ERROR with this code, so it must travel as
  // an ordinary value and not as a failure.
  add("missing argument", VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; },
      {wire::type_error, DISP_E_PARAMNOTFOUND, {}, 0});
  add("bstr", VT_BSTR, [&](VARIANT& v) { v.bstrVal = path.value; }, {wire::type_text, 0, u"C:\\a.pub", 0});
  // A null BSTR keeps the text type but has no text, which keeps it distinct from an empty string.
  add("null bstr", VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }, {wire::type_text, 0, std::nullopt, 0});
  add("null interface", VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; }, {wire::type_object, 0, {}, 0});
  add("own object", VT_DISPATCH, [](VARIANT& v) { v.pdispVal = own_object; }, {wire::type_object, 0, {}, 42});
  add("i4 by reference", VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &number; }, {wire::type_i4, 7, {}, 0});
  add("error by reference", VT_BYREF | VT_ERROR, [&](VARIANT& v) { v.pscode = &missing; },
      {wire::type_error, DISP_E_PARAMNOTFOUND, {}, 0});
  add("bool by reference", VT_BYREF | VT_BOOL, [&](VARIANT& v) { v.pboolVal = &flag; }, {wire::type_bool, -1, {}, 0});
  add("bstr by reference", VT_BYREF | VT_BSTR, [&](VARIANT& v) { v.pbstrVal = &path_variable; },
      {wire::type_text, 0, u"C:\\a.pub", 0});
  add("object by reference", VT_BYREF | VT_DISPATCH, [&](VARIANT& v) { v.ppdispVal = &object_variable; },
      {wire::type_object, 0, {}, 42});
  add("variant by reference", VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = &inner; },
      {wire::type_i4, 9, {}, 0});
  add("variant by reference holding a reference", VT_BYREF | VT_VARIANT,
      [&](VARIANT& v) { v.pvarVal = &inner_reference; }, {wire::type_text, 0, u"C:\\a.pub", 0});

  for (const auto& c : cases) {
    const auto value = wire::value_from_variant(c.argument, object_id_of);
    // The loop reads *value next, which is valid only when the conversion succeeded.
    ASSERT_TRUE(value) << c.name;
    EXPECT_EQ(*value, c.expected) << c.name;
  }
}

TEST(VariantValues, ArgumentsTheWireCannotCarryAreRefused) {
  VARIANT reference_to_reference = variant_of(VT_BYREF | VT_VARIANT);
  // This variant and reference_to_reference point at each other, so code that followed references
  // without a limit would never return. One variant reference is followed; a second one behind it
  // is refused.
  VARIANT inner = variant_of(VT_BYREF | VT_VARIANT);
  inner.pvarVal = &reference_to_reference;
  reference_to_reference.pvarVal = &inner;
  VARIANT plain_variant = variant_of(VT_VARIANT);
  VARIANT null_reference = variant_of(VT_BYREF | VT_I4);
  null_reference.plVal = nullptr;
  LONG number = 1;
  // The pointer is valid here, so the refusal must come from the type and not from a null check.
  VARIANT empty_reference = variant_of(VT_BYREF | VT_EMPTY);
  empty_reference.plVal = &number;
  VARIANT null_value = variant_of(VT_NULL);
  VARIANT real_number = variant_of(5);  // VT_R8: the servers take no floating-point argument
  // The type itself can be carried, so the resolver is asked, and its own error must come out
  // unchanged instead of DISP_E_BADVARTYPE.
  VARIANT foreign = variant_of(VT_DISPATCH);
  foreign.pdispVal = foreign_object;

  const struct {
    const char* name;
    // Refers to the locals above without copying them.
    const VARIANT& argument;
    HRESULT expected;
  } cases[] = {
      {"a reference to a reference to a variant", reference_to_reference, DISP_E_BADVARTYPE},
      {"a variant not by reference", plain_variant, DISP_E_BADVARTYPE},
      {"a null reference", null_reference, DISP_E_BADVARTYPE},
      {"an empty by reference", empty_reference, DISP_E_BADVARTYPE},
      {"null", null_value, DISP_E_BADVARTYPE},
      {"a double", real_number, DISP_E_BADVARTYPE},
      {"another server's object: the resolver's answer", foreign, DISP_E_TYPEMISMATCH},
  };
  for (const auto& c : cases) {
    const auto value = wire::value_from_variant(c.argument, object_id_of);
    ASSERT_FALSE(value) << c.name;
    EXPECT_EQ(value.error(), c.expected) << c.name;
  }
}

TEST(VariantValues, ResultsBecomeVariantsTheCallerOwns) {
  // The explicit length matters: without it the string would stop at the NUL and hold only "a"
  // instead of four units.
  const std::u16string awkward(u"a\0b\xD800", 4);  // an embedded NUL and a lone surrogate
  // Passed in uninitialised, so variant_from_value must not try to clear the old content. A caller
  // reusing a variant has to release an earlier string itself.
  VARIANT out;
  ASSERT_EQ(wire::variant_from_value({wire::type_text, 0, awkward, 0}, out), S_OK);
  ASSERT_EQ(out.vt, VT_BSTR);
  EXPECT_EQ(wire::text_from_bstr(out.bstrVal), awkward);
  // Frees the string before out is reused. None of the later results allocates, so they need no
  // clearing.
  EXPECT_EQ(VariantClear(&out), S_OK);

  ASSERT_EQ(wire::variant_from_value({wire::type_text, 0, std::nullopt, 0}, out), S_OK);
  EXPECT_EQ(out.vt, VT_BSTR);
  EXPECT_EQ(out.bstrVal, nullptr);

  // Zero is a real number here and must keep its type rather than turn into an empty variant.
  ASSERT_EQ(wire::variant_from_value({wire::type_i4, 0, {}, 0}, out), S_OK);
  EXPECT_EQ(out.vt, VT_I4);
  ASSERT_EQ(wire::variant_from_value({wire::type_error, DISP_E_PARAMNOTFOUND, {}, 0}, out), S_OK);
  EXPECT_EQ(out.vt, VT_ERROR);
  EXPECT_EQ(out.scode, DISP_E_PARAMNOTFOUND);
  ASSERT_EQ(wire::variant_from_value({wire::type_empty, 0, {}, 0}, out), S_OK);
  EXPECT_EQ(out.vt, VT_EMPTY);

  // A VARIANT_BOOL is -1 or 0, whatever number a server sent.
  for (const std::int32_t number : {1, -1, 2}) {
    ASSERT_EQ(wire::variant_from_value({wire::type_bool, number, {}, 0}, out), S_OK);
    EXPECT_EQ(out.vt, VT_BOOL);
    // A plain copy of 1 or 2 would fail here, because VARIANT_TRUE is -1.
    EXPECT_EQ(out.boolVal, VARIANT_TRUE) << number;
  }
  ASSERT_EQ(wire::variant_from_value({wire::type_bool, 0, {}, 0}, out), S_OK);
  EXPECT_EQ(out.boolVal, VARIANT_FALSE);

  // Objects are the caller's to wrap; an unknown type is a server's mistake.
  for (const std::uint16_t type : {wire::type_object, std::uint16_t{5}}) {
    // Reset on each pass so that the VT_EMPTY check proves the failing call wrote the variant, not
    // that an earlier pass left it so.
    out = variant_of(VT_I4);
    EXPECT_EQ(wire::variant_from_value({type, 0, {}, 7}, out), E_UNEXPECTED) << type;
    EXPECT_EQ(out.vt, VT_EMPTY) << type;
  }
}

TEST(VariantValues, ExceptionRecordsFillEveryField) {
  EXCEPINFO out;
  std::memset(&out, 0xAB, sizeof out);  // what a caller that did not clear it would hold
  // The absent help file must become a null pointer. A field left unwritten would still hold the
  // 0xAB pattern and fail its check below.
  wire::fill_exception(wire::Exception{1001, u"Publisher", u"It broke.", std::nullopt, 5, E_FAIL}, out);
  EXPECT_EQ(out.wCode, 1001);
  EXPECT_EQ(out.wReserved, 0);
  EXPECT_EQ(wire::text_from_bstr(out.bstrSource), u"Publisher");
  EXPECT_EQ(wire::text_from_bstr(out.bstrDescription), u"It broke.");
  EXPECT_EQ(out.bstrHelpFile, nullptr);
  EXPECT_EQ(out.dwHelpContext, 5u);
  EXPECT_EQ(out.pvReserved, nullptr);
  EXPECT_EQ(out.pfnDeferredFillIn, nullptr);
  EXPECT_EQ(out.scode, E_FAIL);
  // The strings now belong to the caller. The help file is null, so there is nothing to free for
  // it.
  SysFreeString(out.bstrSource);
  SysFreeString(out.bstrDescription);
}

}  // namespace
