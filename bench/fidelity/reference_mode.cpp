/*
 * Scores our rendering of each document against the reference PDF found beside it, by picture and
 * by words. score_against_references collects the documents, renders them one at a time into a
 * single temporary PDF, and passes every page to score_page. The page scores go into Totals twice,
 * once for the document and once for the whole run. That PDF must stay on disk until a document's
 * last page is scored, because the words are read from the file and not from the opened pages.
 */
#include "reference_mode.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image_compare.h"
#include "page_words.h"
#include "pdf_pages.h"
#include "render/render.h"

namespace fs = std::filesystem;

namespace fidelity {

namespace {

// The measure draws a page with its longer side this many pixels.
constexpr double longer_side = 400;

// Both spellings are tried because file names may be case-sensitive; the lower-case one wins when
// both exist.
std::optional<fs::path> reference_beside(const fs::path& document) {
  for (const char* extension : {".pdf", ".PDF"}) {
    fs::path candidate = fs::path(document).replace_extension(extension);
    if (fs::is_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// The word lists are kept next to the scores so that the caller can join them and score the
// document as a whole.
struct PageScore {
  double ssim = 0;
  double words = 0;
  std::vector<std::string> our_words, reference_words;
};

// Running sums whose means weigh each added entry equally. An entry is a page in two of the uses
// below and a whole document in by_document, where `pages` therefore counts documents. With
// nothing added the means are 0.
struct Totals {
  double ssim = 0;
  double words = 0;
  int pages = 0;
  void add(const PageScore& page) {
    ssim += page.ssim;
    words += page.words;
    ++pages;
  }
  double mean_ssim() const { return pages ? ssim / pages : 0; }
  double mean_words() const { return pages ? words / pages : 0; }
};

// One page: the reference's page drawn at the measure's size and ours stretched to it. A page
// only one side has scores 0 for its picture; its words are scored against none.
PageScore score_page(const PdfPages& reference, const fs::path& reference_file, const std::optional<PdfPages>& ours,
                     const fs::path& our_file, int page, const std::optional<fs::path>& image) {
  const bool in_ours = ours && page < ours->count();
  // Reading `ours` without a check relies on the caller's page range: a page beyond the reference
  // exists only because our PDF has it.
  const auto [points_wide, points_high] = page < reference.count() ? reference.size(page) : ours->size(page);
  // An A4 page of 595x842 points gets a scale of about 0.475 and becomes 283x400 pixels. A page
  // without a size gets scale 0 and is drawn as 1x1.
  const double scale = points_wide > 0 && points_high > 0 ? longer_side / std::max(points_wide, points_high) : 0;
  const int width = std::max(1, static_cast<int>(std::lround(points_wide * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(points_high * scale)));
  const Surface theirs = reference.draw(page, width, height);
  const Surface mine = in_ours ? ours->draw(page, width, height) : nullptr;
  PageScore score;
  if (theirs && mine) score.ssim = blurred_rgb_ssim(theirs.get(), mine.get());
  if (in_ours) score.our_words = page_words(our_file, page);
  if (page < reference.count()) score.reference_words = page_words(reference_file, page);
  // Two empty lists score 1, so a page without text on either side does not lower the mean.
  score.words = word_f1(score.our_words, score.reference_words);
  if (image) write_side_by_side(*image, {theirs.get(), mine.get()});
  return score;
}

}  // namespace

int score_against_references(const fs::path& folder, const std::optional<fs::path>& images) {
  std::vector<fs::path> documents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    // Only documents with a reference are kept, which is what allows the unchecked dereference in
    // the loop below.
    if (entry.is_regular_file() && extension == ".pub" && reference_beside(entry.path())) documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  if (documents.empty()) {
    std::fprintf(stderr, "no .pub file under %s has its reference PDF beside it\n", folder.c_str());
    return 2;
  }
  const fs::path our_file = fs::temp_directory_path() / ("fidelity-" + std::to_string(getpid()) + ".pdf");

  std::printf("%-62s %6s %6s %6s\n", "document", "pages", "ssim", "words");
  Totals all, by_document;
  for (const fs::path& document : documents) {
    // As the walk found it, not where a link leads (fidelity_bench.cpp).
    const fs::path relative = document.lexically_relative(folder);
    const fs::path reference_file = *reference_beside(document);
    const auto reference = PdfPages::open(reference_file);
    if (!reference) {
      std::printf("%-62s %6s\n", relative.c_str(), "unreadable reference");
      // Skipped before anything is rendered, and left out of both means.
      continue;
    }
    // A failed render and a PDF that poppler cannot open both leave this empty. The document is
    // still scored, with 0 for each picture.
    const std::optional<PdfPages> ours =
        pubserver::render_pub_to_pdf(document.string(), our_file.string()) ? PdfPages::open(our_file) : std::nullopt;
    // The longer of the two PDFs sets the range, so missing and surplus pages both count against
    // us.
    const int pages = std::max(reference->count(), ours ? ours->count() : 0);
    Totals document_totals;
    std::vector<PageScore> rows;
    std::vector<std::string> our_words, reference_words;
    for (int page = 0; page < pages; ++page) {
      std::optional<fs::path> image;
      // Page 1 of sub/a.pub becomes sub/a-p1.png under the images folder.
      if (images) image = *images / (fs::path(relative).replace_extension().string() + "-p" + std::to_string(page + 1) + ".png");
      rows.push_back(score_page(*reference, reference_file, ours, our_file, page, image));
      document_totals.add(rows.back());
      all.add(rows.back());
      our_words.insert(our_words.end(), rows.back().our_words.begin(), rows.back().our_words.end());
      reference_words.insert(reference_words.end(), rows.back().reference_words.begin(), rows.back().reference_words.end());
    }
    // A document's words are scored over its whole text layer, so a line that moved to the
    // next page is not counted as lost twice.
    const PageScore whole{document_totals.mean_ssim(), word_f1(our_words, reference_words), {}, {}};
    // Each document counts once here whatever its length, while `all` gives a ten-page document
    // ten times the weight of a single page.
    by_document.add(whole);
    std::printf("%-62s %2d/%-3d %6.3f %6.3f%s\n", relative.c_str(), ours ? ours->count() : 0, reference->count(),
                whole.ssim, whole.words, ours ? "" : "  (ours failed)");
    // For a single page these rows would only repeat the document's own.
    if (pages > 1) {
      for (std::size_t page = 0; page < rows.size(); ++page) {
        std::printf("  page %-55zu %6s %6.3f %6.3f\n", page + 1, "", rows[page].ssim, rows[page].words);
      }
    }
    fs::remove(our_file);
  }
  std::printf("mean over %d documents: ssim %.3f, words %.3f\n", by_document.pages, by_document.mean_ssim(),
              by_document.mean_words());
  std::printf("mean over %d pages: ssim %.3f, words %.3f\n", all.pages, all.mean_ssim(), all.mean_words());
  return 0;
}

}  // namespace fidelity
