#pragma once
// The document's own properties, as Publisher keeps them in the "\005SummaryInformation"
// property set: title, subject, author, keywords and the dates it was made and last saved.
// Strings are stored in the property set's code page (its property 1); libmspub hands over only
// what is ASCII, and nothing at all when the property streams had to be hidden from it.

#include <optional>
#include <string>
#include <vector>

namespace pubserver {

struct SummaryInformation {
  // UTF-8; empty where the file holds none.
  std::string title;
  std::string subject;
  std::string author;
  std::string keywords;
  // ISO 8601 in UTC ("2018-06-05T12:03:37Z"), as the PDF's dates are given to cairo.
  std::string created;
  std::string modified;
};

// Nothing when the bytes are not a property set stream holding the summary information.
std::optional<SummaryInformation> read_summary_information(const std::vector<unsigned char>& stream);

// A string of the property set's code page as UTF-8: what the code page cannot say (or a code
// page this system has no table for) becomes U+FFFD, ASCII is always kept.
std::string text_of_code_page(const std::string& bytes, int code_page);

}  // namespace pubserver
