#pragma once
// The benchmark against the PDFs Publisher itself exported: every .pub under a folder that has
// its reference PDF beside it (same name, .pdf) is rendered by us and compared page by page,
// pictures and text layer. See README.md.

#include <filesystem>
#include <optional>

namespace fidelity {

// Prints a row per page and per document and the means; with `images`, writes each page
// side by side (reference, ours). Returns the process's exit code.
int score_against_references(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& images);

}  // namespace fidelity
