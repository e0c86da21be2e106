#include "pubserver/win32/standin_pdf.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/format.h"
#include "common/unicode.h"
#include "platform/system_error.h"
#include "platform/win32/long_path.h"
#include "pubserver/server/system_names.h"

namespace pubserver::win32 {

namespace {

// A literal string of the page's content stream: printable ASCII, with '(', ')' and '\'
// escaped; anything else is shown as '?' (one per character, not per byte).
std::string content_literal(std::string_view utf8) {
  std::string literal = "(";
  // Works on UTF-16 units, so a character outside the basic plane arrives as two: the first gives
  // '?', the second is skipped. The name "a(b" becomes "(a\(b)".
  for (const char16_t unit : tarvoke::utf16_from_utf8(utf8)) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) continue;  // the second half of a pair: already shown
    if (unit == u'(' || unit == u')' || unit == u'\\') literal += '\\';
    literal += (unit >= 0x20 && unit < 0x7F) ? static_cast<char>(unit) : '?';
  }
  return literal + ")";
}

// A text string of the document information: UTF-16BE with its byte-order mark, in hex.
std::string info_text(std::string_view utf8) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex = "<FEFF";
  for (const char16_t unit : tarvoke::utf16_from_utf8(utf8)) {
    // Four digits for each unit, highest first: 'A' (U+0041) gives 0041, so the title "A" is
    // <FEFF0041>. Surrogate pairs are kept as their two units.
    for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(unit >> shift) & 0xF];
  }
  return hex + ">";
}

}  // namespace

std::string standin_pdf(std::string_view source_name) {
  // The second Td is relative to the start of the first line, so the name is drawn 24 points below
  // it.
  const std::string content = "BT /F1 16 Tf 72 720 Td (Converted by the pubserver stand-in from) Tj 0 -24 Td " +
                              content_literal(source_name) + " Tj ET\n";
  // The position in this array is the object number, starting at 1, and references such as "5 0 R"
  // and the trailer's /Root and /Info rely on it. Reordering or inserting an entry means
  // renumbering them all.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      tarvoke::format("<< /Length {} >>\nstream\n{}endstream", content.size(), content),
      "<< /Title " + info_text(source_name) + " /Producer (pubserver for Windows) >>",
  };
  // The comment line of bytes above 127 tells transfer programs to treat the file as binary.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    // Taken before the object is appended, so it points at the object's number. The header is 9 +
    // 6 bytes, which puts object 1 at offset 15.
    offsets.push_back(pdf.size());
    pdf += tarvoke::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const std::size_t xref = pdf.size();
  // One more than the objects, for the free entry 0 that heads the table: six objects give "0 7".
  pdf += tarvoke::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  for (const std::size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);  // exactly 20 bytes
    pdf += entry;
  }
  pdf += tarvoke::format("trailer\n<< /Size {} /Root 1 0 R /Info 6 0 R >>\nstartxref\n{}\n%%EOF\n",
                         offsets.size() + 1, xref);
  return pdf;
}

tarvoke::Expected<std::string, std::string> export_standin_pdf(const std::string& source, const std::string& target) {
  const std::string pdf = standin_pdf(file_name_of(source));
  const std::u16string target16 = tarvoke::utf16_from_utf8(target);
  // In long-path form, so that a target deeper than MAX_PATH is written too.
  const std::wstring wide_target = tarvoke::platform::win32::long_path(std::wstring(target16.begin(), target16.end()));
  const HANDLE file = CreateFileW(wide_target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return tarvoke::unexpected(tarvoke::format("The PDF file {} could not be written: {}.", file_name_of(target),
                                               tarvoke::platform::last_system_error().text));
  }
  DWORD written = 0;
  const bool complete = WriteFile(file, pdf.data(), static_cast<DWORD>(pdf.size()), &written, nullptr) &&
                        written == pdf.size();
  const auto write_error = tarvoke::platform::last_system_error();
  CloseHandle(file);
  if (!complete) {
    DeleteFileW(wide_target.c_str());
    return tarvoke::unexpected(
        tarvoke::format("The PDF file {} could not be written: {}.", file_name_of(target), write_error.text));
  }
  return std::string();
}

}  // namespace pubserver::win32
