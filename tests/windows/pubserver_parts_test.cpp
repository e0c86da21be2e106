// The Windows pubserver's own parts: VARIANTs in and out, the stand-in PDF, the shell patterns
// of injected faults, and its registration.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "fnmatch.h"
#include "pubserver/win32/registration.h"
#include "pubserver/win32/standin_pdf.h"
#include "pubserver/win32/variant_values.h"

namespace pubserver::win32 {
namespace {

namespace wire = tarvoke::com::wire;

TEST(VariantValues, ArgumentsAsTheSharedObjectsTakeThem) {
  LONG number = 7;
  VARIANT_BOOL flag = VARIANT_TRUE;
  BSTR text = SysAllocString(L"C:\\a.pub");
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_I4;
  inner.lVal = 9;
  const auto variant = [](VARTYPE type, auto&& set) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    set(v);
    return v;
  };
  const struct {
    const char* name;
    VARIANT argument;
    wire::Value expected;
  } cases[] = {
      {"empty", variant(VT_EMPTY, [](VARIANT&) {}), {wire::type_empty, 0, {}, 0}},
      {"i4", variant(VT_I4, [](VARIANT& v) { v.lVal = -5; }), {wire::type_i4, -5, {}, 0}},
      {"bool", variant(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), {wire::type_bool, -1, {}, 0}},
      {"bstr", variant(VT_BSTR, [&](VARIANT& v) { v.bstrVal = text; }), {wire::type_text, 0, u"C:\\a.pub", 0}},
      {"null bstr", variant(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }), {wire::type_text, 0, std::nullopt, 0}},
      {"missing", variant(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; }),
       {wire::type_error, DISP_E_PARAMNOTFOUND, {}, 0}},
      {"byref i4", variant(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &number; }), {wire::type_i4, 7, {}, 0}},
      {"byref bool", variant(VT_BYREF | VT_BOOL, [&](VARIANT& v) { v.pboolVal = &flag; }),
       {wire::type_bool, -1, {}, 0}},
      {"byref variant", variant(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = &inner; }),
       {wire::type_i4, 9, {}, 0}},
      {"null byref", variant(VT_BYREF | VT_I4, [](VARIANT& v) { v.plVal = nullptr; }), {type_unsupported, 0, {}, 0}},
      {"double", variant(VT_R8, [](VARIANT& v) { v.dblVal = 1.5; }), {type_unsupported, 0, {}, 0}},
      {"dispatch", variant(VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; }), {type_unsupported, 0, {}, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(value_from_variant(c.argument), c.expected) << c.name;
  SysFreeString(text);
}

TEST(VariantValues, ResultsBackAsVariantsTheCallerOwns) {
  VARIANT number = variant_from_value({wire::type_i4, 42, {}, 0});
  EXPECT_EQ(number.vt, VT_I4);
  EXPECT_EQ(number.lVal, 42);
  VARIANT flag = variant_from_value({wire::type_bool, 1, {}, 0});
  EXPECT_EQ(flag.vt, VT_BOOL);
  EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
  VARIANT text = variant_from_value({wire::type_text, 0, std::u16string(u"a\0b", 3), 0});
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(text.bstrVal, SysStringLen(text.bstrVal)), std::wstring(L"a\0b", 3));
  EXPECT_EQ(VariantClear(&text), S_OK);
  VARIANT nothing = variant_from_value({wire::type_empty, 0, {}, 0});
  EXPECT_EQ(nothing.vt, VT_EMPTY);
}

// The byte offset that the cross-reference table gives for object `number`.
std::size_t xref_offset(const std::string& pdf, int number) {
  const std::size_t table = pdf.find("xref\n0 ");
  const std::size_t first_entry = pdf.find('\n', table + 5) + 1;
  return std::strtoull(pdf.c_str() + first_entry + 20 * static_cast<std::size_t>(number), nullptr, 10);
}

TEST(StandinPdf, AWellFormedFileThatNamesTheSource) {
  const std::string name = "a (b) \\c r\u00e9sum\u00e9 \u6587\U0001F4C4.pub";
  const std::string pdf = standin_pdf(name);
  EXPECT_TRUE(pdf.starts_with("%PDF-1.4\n"));
  EXPECT_TRUE(pdf.ends_with("%%EOF\n"));
  // Every cross-reference entry points at its object, and startxref at the table.
  for (int number = 1; number <= 6; ++number) {
    EXPECT_EQ(pdf.compare(xref_offset(pdf, number), 8, std::to_string(number) + " 0 obj\n"), 0) << number;
  }
  const std::size_t startxref = pdf.rfind("startxref\n");
  EXPECT_EQ(std::strtoull(pdf.c_str() + startxref + 10, nullptr, 10), pdf.find("xref\n0 "));
  // Drawn with the standard font: escaped, one '?' per character it cannot show.
  EXPECT_NE(pdf.find("(a \\(b\\) \\\\c r?sum? ??.pub) Tj"), std::string::npos);
  // The title keeps the whole name, as UTF-16BE.
  EXPECT_NE(pdf.find("/Title <FEFF0061"), std::string::npos);
  EXPECT_NE(pdf.find("6587D83DDCC4002E007000750062>"), std::string::npos);
  const std::size_t length_at = pdf.find("/Length ") + 8;
  const std::size_t stream_at = pdf.find("stream\n") + 7;
  EXPECT_EQ(std::strtoull(pdf.c_str() + length_at, nullptr, 10), pdf.find("endstream") - stream_at);
}

TEST(FaultPatterns, ShellPatternsAsFnmatchReadsThem) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.pub", "report.pub", true},        {"*.pub", "report.pdf", false},
      {"a?c.pub", "abc.pub", true},         {"a?c.pub", "ac.pub", false},
      {"[ab]*", "brochure.pub", true},      {"[!ab]*", "brochure.pub", false},
      {"[a-c]x", "bx", true},               {"[a-c]x", "dx", false},
      {"*hang*", "will-hang-now.pub", true}, {"*a*b*c", "xaxbxbxc", true},
      {"\\*.pub", "*.pub", true},           {"\\*.pub", "a.pub", false},
      {"exact.pub", "exact.pub", true},     {"exact.pub", "exact.pub2", false},
      {"", "", true},                       {"", "a", false},
      {"*", "", true},                      {"[x", "[x", true},
      {"caf\xC3\xA9.pub", "caf\xC3\xA9.pub", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fnmatch(c.pattern, c.name, 0) == 0, c.matches) << c.pattern << " / " << c.name;
  }
}

// The ProgID's CLSID value, or an empty text.
std::wstring prog_id_class() {
  wchar_t value[128] = L"";
  DWORD size = sizeof value;
  RegGetValueW(HKEY_CLASSES_ROOT, L"Publisher.Application\\CLSID", nullptr, RRF_RT_REG_SZ, nullptr, value, &size);
  return value;
}

bool class_registered() {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(L"CLSID\\") + standin_clsid_text + L"\\LocalServer32";
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(Registration, RegistersAndRemovesItselfButLeavesAnotherServersProgIdAlone) {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Publisher.Application");
  ASSERT_TRUE(register_server(L"C:\\stand-in\\mspub.exe").has_value());
  EXPECT_EQ(prog_id_class(), standin_clsid_text);
  EXPECT_TRUE(class_registered());
  CLSID found{};
  EXPECT_EQ(CLSIDFromProgID(L"Publisher.Application", &found), S_OK);
  EXPECT_TRUE(IsEqualCLSID(found, standin_clsid));
  ASSERT_TRUE(unregister_server().has_value());
  EXPECT_EQ(prog_id_class(), L"");
  EXPECT_FALSE(class_registered());
  EXPECT_TRUE(unregister_server().has_value());  // nothing left to remove is no error

  // A ProgID that leads to another class (an installed Publisher) is neither replaced nor removed.
  const wchar_t other[] = L"{0002123D-0000-0000-C000-000000000046}";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Publisher.Application\\CLSID", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
  RegCloseKey(key);
  const auto refused = register_server(L"C:\\stand-in\\mspub.exe");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("registered to another class"), std::string::npos) << refused.error();
  EXPECT_FALSE(class_registered());
  EXPECT_TRUE(unregister_server().has_value());
  EXPECT_EQ(prog_id_class(), other);
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Publisher.Application");
}

}  // namespace
}  // namespace pubserver::win32
