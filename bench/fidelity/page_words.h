#pragma once
// The words of a page's text layer, as the reference measure counts them: what `pdftotext
// -layout` gives for the page, lower-cased, punctuation removed, words of two or more
// characters; and the F1 of two such lists taken as multisets.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fidelity {

// The words of `text` (UTF-8) as counted by the measure.
std::vector<std::string> measured_words(std::string_view text);

// The words of page `page` (from 0) of `pdf`; empty when pdftotext fails or the page is not there.
std::vector<std::string> page_words(const std::filesystem::path& pdf, int page);

// Multiset F1 of `ours` against `reference`: 1 when both are empty.
double word_f1(std::vector<std::string> ours, std::vector<std::string> reference);

}  // namespace fidelity
