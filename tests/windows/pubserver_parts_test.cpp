// The Windows pubserver's own parts: the stand-in PDF and its registration. (The VARIANT mapping
// and the fault patterns it shares with Linux are tested by the shared tests of tests/runtime/.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "pubserver/win32/registration.h"
#include "pubserver/win32/standin_pdf.h"

namespace pubserver::win32 {
namespace {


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
