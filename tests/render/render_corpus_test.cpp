// Real Publisher documents, from Publisher 2.0 to 2010: every one libmspub reads becomes a
// clean PDF with the pages the corpus README lists for it; the others fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_run.h"
#include "pdf_tools.h"
#include "render/render.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using testing::quoted;
using testing::run_tool;
using testing::ScratchFolder;

const std::string corpus = TARVOKE_CORPUS;

#define SKIP_WITHOUT_CORPUS() \
  if (corpus.empty()) GTEST_SKIP() << "TARVOKE_CORPUS is not set"

struct Document {
  const char* path;
  int pages;
};

// Pages as the corpus README lists them, less the background page that libmspub hands over
// as a page of its own for Publisher 2.0 to 2000 documents (left out when it draws nothing),
// plus the pages that hold only tables, which libmspub passes by (tablev3's two, essai3's);
// the metadata.pub files hold none and become one blank page.
const Document convertible[] = {
    {"libmspub-test/2.0/origami.pub", 2},        {"libmspub-test/2.0/wizard3.pub", 3},
    {"libmspub-test/2.0/reg-txt1.pub", 1},       {"libmspub-test/2.0/empty3.pub", 1},
    {"libmspub-test/2.0/essai3.pub", 4},         {"libmspub-test/2.0/empty3A.pub", 2},
    {"libmspub-test/3.0/essai3A.PUB", 4},        {"libmspub-test/3.0/testv3.PUB", 1},
    {"libmspub-test/3.0/tablev3.PUB", 2},        {"libmspub-test/3.0/essaiv3.PUB", 4},
    {"libmspub-test/8.0/wizard97.pub", 3},       {"libmspub-test/8.0/test97.pub", 4},
    {"libmspub-test/8.0/essai97.pub", 5},        {"libmspub-test/8.5/essai98.pub", 2},
    {"libmspub-test/8.5/wizard98.pub", 4},       {"libmspub-test/8.5/pub98.t2.pub", 4},
    {"libmspub-test/8.5/pub98t1.pub", 2},        {"libmspub-test/9.0/langs.pub", 1},
    {"libmspub-test/9.0/text-style.pub", 1},     {"libmspub-test/9.0/text-format.pub", 1},
    {"libmspub-test/10.0/metadata.pub", 1},      {"libmspub-test/10.0/tables.pub", 1},
    {"libmspub-test/11.0/metadata.pub", 1},      {"libmspub-test/11.0/tables.pub", 1},
    {"libmspub-test/11.0/table-merged.pub", 1},  {"libmspub-test/12.0/fonts.pub", 1},
    {"libmspub-test/12.0/REG-TXT1-pub97-to-pub2007-with-pub2007.pub", 1},
    {"libmspub-test/12.0/REG-TST2-pub97-to-pub2007-with-pub2007.pub", 4},
    {"libmspub-test/14.0/metadata.pub", 1},      {"libmspub-test/14.0/REG-TXT1-pub2010.pub", 1},
    {"libmspub-test/14.0/REG-TST2-pub2010.pub", 4},
    {"poi/51318.pub", 1},                        {"poi/60685.pub", 1},
    {"poi/LinkAt0And10.pub", 1},                 {"poi/LinkAt10.pub", 1},
    {"poi/LinkAt10And20And30.pub", 1},           {"poi/LinkAt10And20And30And40.pub", 1},
    {"poi/LinkAt10Longer.pub", 1},               {"poi/LinkAt20.pub", 1},
    {"poi/Sample.pub", 2},                       {"poi/Sample2.pub", 2},
    {"poi/Sample2000.pub", 2},                   {"poi/Sample2_2010.pub", 2},
    {"poi/Sample3.pub", 2},                      {"poi/Sample3_2010.pub", 2},
    {"poi/Sample4.pub", 2},                      {"poi/Sample4_2010.pub", 2},
    {"poi/Sample98.pub", 2},                     {"poi/Sample_2010.pub", 2},
    {"poi/SampleBrochure.pub", 2},               {"poi/SampleNewsletter.pub", 4},
    {"poi/Simple.pub", 1},
};

void PrintTo(const Document& document, std::ostream* out) { *out << document.path; }

std::string test_name(const ::testing::TestParamInfo<Document>& info) {
  std::string name = info.param.path;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class CorpusDocument : public ::testing::TestWithParam<Document> {};

TEST_P(CorpusDocument, ConvertsToACleanPdfWithItsPages) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const std::string target = folder.file("out.pdf");
  const auto result = render_pub_to_pdf(corpus + "/" + GetParam().path, target);
  ASSERT_TRUE(result) << result.error();
  const auto check = run_tool("qpdf --check " + quoted(target));
  EXPECT_EQ(check.status, 0) << check.output;
  const auto pages = run_tool("qpdf --show-npages " + quoted(target));
  EXPECT_EQ(std::atoi(pages.output.c_str()), GetParam().pages);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.pdf"}) << "the temporary file was renamed, not copied";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusDocument, ::testing::ValuesIn(convertible), test_name);

std::set<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> out;
  for (std::string word; in >> word;) out.insert(word);
  return out;
}

TEST(CorpusText, EverySampleHoldsTheWordsOfItsText) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  for (const char* sample : {"Sample", "Sample2", "Sample3", "Sample4"}) {
    const std::string target = folder.file(std::string(sample) + ".pdf");
    ASSERT_TRUE(render_pub_to_pdf(corpus + "/poi/" + sample + ".pub", target));
    const std::set<std::string> drawn = words(run_tool("pdftotext -enc UTF-8 " + quoted(target) + " -").output);
    for (const std::string& word : words(testing::read_file(corpus + "/poi/" + sample + ".txt"))) {
      EXPECT_TRUE(drawn.count(word)) << sample << ": \"" << word << "\" is missing";
    }
  }
}

// libmspub gives each box of a chain of linked text boxes the whole story; the chain must show
// it once, continued from box to box. Page 1 of the newsletter runs one story through three
// columns: its later part belongs in the right-hand column, its opening only in the first.
TEST(CorpusText, LinkedTextBoxesContinueTheStoryInsteadOfRepeatingIt) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const std::string target = folder.file("newsletter.pdf");
  ASSERT_TRUE(render_pub_to_pdf(corpus + "/poi/SampleNewsletter.pub", target));
  auto page_one = [&](const std::string& crop) {
    std::string text = run_tool("pdftotext -enc UTF-8 -f 1 -l 1 " + crop + " " + quoted(target) + " -").output;
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  };
  auto count = [](const std::string& text, const std::string& phrase) {
    int found = 0;
    for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) ++found;
    return found;
  };
  const std::string whole = page_one("");
  EXPECT_EQ(count(whole, "This week in class"), 1) << whole;
  EXPECT_EQ(count(whole, "We had to divide into"), 1) << whole;
  // The right-hand column of the A4 page, below the heading.
  const std::string right_column = page_one("-x 410 -y 240 -W 185 -H 260");
  EXPECT_NE(right_column.find("We put everything"), std::string::npos) << right_column;
}

// Where pdftotext finds a word on a page: the first occurrence's top and bottom, in points.
struct WordPlace {
  double left = -1;
  double right = -1;
  double top = -1;
  double bottom = -1;
};

WordPlace find_word(const std::string& pdf, int page, const std::string& word) {
  const std::string listing =
      run_tool("pdftotext -enc UTF-8 -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + quoted(pdf) + " -").output;
  const size_t at = listing.find(">" + word + "</word>");
  if (at == std::string::npos) return {};
  const size_t start = listing.rfind("<word", at);
  auto attribute = [&](const std::string& name) {
    const size_t value = listing.find(name + "=\"", start);
    return value < at ? std::atof(listing.c_str() + value + name.size() + 2) : -1.0;
  };
  return {attribute("xMin"), attribute("xMax"), attribute("yMin"), attribute("yMax")};
}

// A story's text wraps around the text boxes and pictures in front of its box. On page 1 of
// the newsletter the byline's box lies over the top of the story's columns: the story starts
// below it instead of under it.
TEST(CorpusText, StoryTextWrapsAroundTheHeadingInFrontOfIt) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const std::string target = folder.file("newsletter.pdf");
  ASSERT_TRUE(render_pub_to_pdf(corpus + "/poi/SampleNewsletter.pub", target));
  const WordPlace byline = find_word(target, 1, "Koch");
  const WordPlace story = find_word(target, 1, "discussing");
  ASSERT_GT(byline.bottom, 0);
  ASSERT_GT(story.top, 0);
  EXPECT_GE(story.top, byline.bottom);
}

// Line breaking in REG-TXT1: a justified paragraph whose text ends with its carriage return
// still ends in a line of natural width, and a list with hanging indents starts each item's
// label at the first line's start, where a plain paragraph starts, and its text at the
// paragraph's margin a quarter inch in.
TEST(CorpusText, JustifiedLastLinesAndHangingIndentsBreakAsPublisherDoes) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const std::string target = folder.file("reg-txt1.pdf");
  ASSERT_TRUE(render_pub_to_pdf(corpus + "/libmspub-test/14.0/REG-TXT1-pub2010.pub", target));
  const WordPlace full_line_end = find_word(target, 1, "sagittis.");
  const WordPlace last_line_end = find_word(target, 1, "imperdiet.");
  ASSERT_GT(full_line_end.right, 0);
  ASSERT_GT(last_line_end.right, 0);
  EXPECT_LT(last_line_end.right, full_line_end.right - 50) << "the last line is not stretched to the margin";

  const WordPlace plain = find_word(target, 1, "Praesent");
  const WordPlace label = find_word(target, 1, "\u2217");  // Symbol's asterisk
  const WordPlace item = find_word(target, 1, "Vivamus");
  ASSERT_GT(plain.left, 0);
  ASSERT_GT(label.left, 0);
  ASSERT_GT(item.left, 0);
  EXPECT_NEAR(label.left, plain.left, 1) << "a list item's label starts where its first line does";
  EXPECT_NEAR(item.left, plain.left + 18, 1) << "its text starts at the margin";
}

// A turned text box turns the way libmspub turns its outline: clockwise by the angle it
// gives. The back panel heading of pub98t1 (on page 1, the page its preview shows, now that
// the blank background page is left out) is stored turned a quarter turn counter-clockwise,
// so it reads from the bottom up along the panel's edge.
TEST(CorpusText, TurnedHeadingReadsFromTheBottomUp) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const std::string target = folder.file("pub98t1.pdf");
  ASSERT_TRUE(render_pub_to_pdf(corpus + "/libmspub-test/8.5/pub98t1.pub", target));
  const WordPlace first = find_word(target, 1, "Back");
  const WordPlace last = find_word(target, 1, "Heading");
  ASSERT_GT(first.top, 0);
  ASSERT_GT(last.top, 0);
  EXPECT_GE(first.top, last.bottom) << "the heading's first word lies below its last";
  EXPECT_NEAR(first.left, last.left, 1) << "on one upright line";
}

// Pixels of a PDF page drawn by poppler at `scale` pixels per point, as binary PPM: width,
// height, then rows of RGB bytes.
struct PageImage {
  int width = 0;
  int height = 0;
  std::string rgb;
  bool holds(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  const unsigned char* at(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<size_t>(y) * width + x) * 3;
  }
};

PageImage draw_page(const std::string& pdf, int page, const std::string& stem, int scale = 1) {
  const std::string number = std::to_string(page);
  run_tool("pdftoppm -r " + std::to_string(72 * scale) + " -singlefile -f " + number + " -l " + number + " " + quoted(pdf) +
           " " + quoted(stem));
  const std::string ppm = testing::read_file(stem + ".ppm");
  std::istringstream in(ppm);
  std::string magic;
  int depth = 0;
  PageImage image;
  in >> magic >> image.width >> image.height >> depth;
  in.get();
  if (magic != "P6" || depth != 255 || image.width <= 0 || image.height <= 0) return {};
  image.rgb = ppm.substr(static_cast<size_t>(in.tellg()));
  if (image.rgb.size() < static_cast<size_t>(image.width) * image.height * 3) return {};
  return image;
}

int pixels_where(const PageImage& page, int x0, int y0, int x1, int y1, bool (*wanted)(const unsigned char*)) {
  int found = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) found += page.holds(x, y) && wanted(page.at(x, y)) ? 1 : 0;
  }
  return found;
}

// Page `page` of a corpus document as converted, drawn at one pixel a point.
PageImage converted_page(const ScratchFolder& folder, const std::string& path, int page) {
  const std::string target = folder.file("converted.pdf");
  const auto converted = render_pub_to_pdf(corpus + "/" + path, target);
  EXPECT_TRUE(converted) << path << ": " << (converted ? "" : converted.error());
  return converted ? draw_page(target, page, folder.file("converted-" + std::to_string(page))) : PageImage{};
}

bool is_yellow(const unsigned char* pixel) { return pixel[0] > 120 && pixel[1] > 120 && pixel[2] < 90; }
bool is_dark(const unsigned char* pixel) { return pixel[0] + pixel[1] + pixel[2] < 300; }
bool is_white(const unsigned char* pixel) { return pixel[0] > 235 && pixel[1] > 235 && pixel[2] > 235; }

// The newsletter's WordArt, the word "Liberty" in white letters outlined in black over the
// picture on page 1, is stored only with its shape, where libmspub does not look. It is drawn
// stretched to its frame (306 to 402 points across, 442 to 476 down), where the picture alone
// is hardly white anywhere; and as a picture made of letters, as Publisher exports WordArt, it is
// not in the text layer.
TEST(CorpusText, WordArtIsDrawnInItsFrameAsLettersOutsideTheTextLayer) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const PageImage page = converted_page(folder, "poi/SampleNewsletter.pub", 1);
  ASSERT_GT(page.width, 0);
  EXPECT_GT(pixels_where(page, 306, 442, 402, 476, is_white), 300) << "no WordArt letters in the frame";
  EXPECT_LT(pixels_where(page, 306, 400, 402, 434, is_white), 150) << "the picture above it is white too";
  const std::string text = run_tool("pdftotext -enc UTF-8 " + quoted(folder.file("converted.pdf")) + " -").output;
  EXPECT_EQ(text.find("Liberty"), std::string::npos);
  EXPECT_NE(text.find("discussing"), std::string::npos) << "the document's own text is still there";
}

// Page 1 of essai98 (libmspub hands it over second) holds a scanned picture that its metafile
// stores as a stack of bitmaps one pixel high; each strip is drawn whole, so the picture's
// yellow shows in its frame (2.94 to 6.08 inches across, 7.875 to 9.2 down).
TEST(CorpusPictures, MetafileOfOneRowBitmapStripsShowsItsPicture) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const PageImage page = converted_page(folder, "libmspub-test/8.5/essai98.pub", 1);
  ASSERT_GT(page.width, 0);
  EXPECT_GT(pixels_where(page, 212, 567, 437, 662, is_yellow), 60);
}

// Publisher 97-2000 documents list their pages in the document chunk; libmspub hands them over
// in the order of their chunk ids. The page each preview shows must come first: essai97's page
// of shapes is the second by id (it holds no text), test97's car (CorpusTrace) the third. Pages
// that hold only tables are written too.
TEST(CorpusPages, ComeInTheOrderTheDocumentGivesThem) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  // tablev3's two pages hold only a table each; libmspub passes both by.
  for (int number : {1, 2}) {
    const PageImage table_page = converted_page(folder, "libmspub-test/3.0/tablev3.PUB", number);
    ASSERT_GT(table_page.width, 0) << number;
    EXPECT_GT(pixels_where(table_page, 0, 0, table_page.width, table_page.height, is_dark), 500) << number;
  }

  const std::string essai97 = folder.file("essai97.pdf");
  ASSERT_TRUE(render_pub_to_pdf(corpus + "/libmspub-test/8.0/essai97.pub", essai97));
  const std::string first = run_tool("pdftotext -enc UTF-8 -f 1 -l 1 " + quoted(essai97) + " -").output;
  EXPECT_EQ(first.find_first_not_of(" \n\f"), std::string::npos) << first;
  const std::string second = run_tool("pdftotext -enc UTF-8 -f 2 -l 2 " + quoted(essai97) + " -").output;
  EXPECT_NE(second.find_first_not_of(" \n\f"), std::string::npos);
}

// fonts.pub carries its Times New Roman; its text is drawn with it instead of the installed
// substitute. The next document that names the font without carrying it gets the substitute:
// one document's fonts never reach another.
TEST(CorpusText, AFontTheDocumentCarriesDrawsItsText) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  auto fonts_of = [&](const std::string& path) {
    const std::string target = folder.file("out.pdf");
    const auto rendered = render_pub_to_pdf(corpus + "/" + path, target);
    EXPECT_TRUE(rendered) << path;
    return run_tool("pdffonts " + quoted(target)).output;
  };
  const std::string carried = fonts_of("libmspub-test/12.0/fonts.pub");
  EXPECT_NE(carried.find("TimesNewRoman"), std::string::npos) << carried;
  EXPECT_EQ(carried.find("LiberationSerif"), std::string::npos) << carried;
  const std::string named = fonts_of("libmspub-test/8.5/pub98.t2.pub");
  EXPECT_EQ(named.find("TimesNewRoman"), std::string::npos) << named;
  EXPECT_NE(named.find("LiberationSerif"), std::string::npos) << named;
}

// The first page of a PDF whose text holds `word`; 0 when none does.
int page_with(const std::string& pdf, const std::string& word) {
  const int pages = std::atoi(run_tool("qpdf --show-npages " + quoted(pdf)).output.c_str());
  for (int page = 1; page <= pages; ++page) {
    const std::string number = std::to_string(page);
    if (words(run_tool("pdftotext -enc UTF-8 -f " + number + " -l " + number + " " + quoted(pdf) + " -").output).count(word)) {
      return page;
    }
  }
  return 0;
}

bool is_dark(const PageImage& page, int x, int y) {
  return page.holds(x, y) && page.at(x, y)[0] < 100 && page.at(x, y)[1] < 100 && page.at(x, y)[2] < 100;
}

// Whether a dark line runs across the region, [x0, x1) by [y0, y1) in pixels: some row (or
// column, for an upright line) of it dark over nine tenths of its length.
bool line_across(const PageImage& page, int x0, int x1, int y0, int y1, bool upright) {
  const int across_from = upright ? x0 : y0, across_to = upright ? x1 : y1;
  const int along_from = upright ? y0 : x0, along_to = upright ? y1 : x1;
  for (int a = across_from; a < across_to; ++a) {
    int dark = 0;
    for (int b = along_from; b < along_to; ++b) dark += is_dark(page, upright ? a : b, upright ? b : a) ? 1 : 0;
    if (along_to > along_from && dark * 10 >= (along_to - along_from) * 9) return true;
  }
  return false;
}

// The calendar page of wizard97 is a Publisher 97 table (libmspub drops its chunk): the days
// stand in a grid of seven columns, June 2018 beginning on a Friday, with lines between the
// weeks and between the days.
TEST(CorpusTables, WizardCalendarShowsItsDaysInTheirGrid) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const std::string target = folder.file("wizard97.pdf");
  ASSERT_TRUE(render_pub_to_pdf(corpus + "/libmspub-test/8.0/wizard97.pub", target));
  const int page = page_with(target, "June");
  ASSERT_GT(page, 0);
  const WordPlace sat = find_word(target, page, "Sat");
  const WordPlace first = find_word(target, page, "1");
  const WordPlace second = find_word(target, page, "2");
  const WordPlace eighth = find_word(target, page, "8");
  const WordPlace fourteenth = find_word(target, page, "14");
  const WordPlace fifteenth = find_word(target, page, "15");
  const WordPlace sixteenth = find_word(target, page, "16");
  for (const WordPlace* day : {&sat, &first, &second, &eighth, &fourteenth, &fifteenth, &sixteenth}) ASSERT_GT(day->right, 0);
  EXPECT_NEAR(second.top, first.top, 1) << "the first week is one row";
  EXPECT_GT(second.left, first.right);
  EXPECT_NEAR(second.left, sat.left, 3) << "the 2nd is a Saturday";
  EXPECT_NEAR(eighth.left, first.left, 3) << "the 8th falls under the 1st";
  EXPECT_GT(eighth.top, first.bottom + 30);
  EXPECT_GT(fifteenth.left, fourteenth.right);
  EXPECT_LT(fifteenth.right, sixteenth.left);

  const PageImage image = draw_page(target, page, folder.file("calendar"));
  ASSERT_GT(image.width, 0);
  auto px = [](double points) { return static_cast<int>(points); };
  // A word's top is its face's ascent, above its digits' ink: the line between the rows may
  // cross it.
  EXPECT_TRUE(line_across(image, px(fourteenth.left), px(sixteenth.right), px(eighth.bottom) + 1, px(fifteenth.top) + 2, false))
      << "a line between the second and the third week";
  EXPECT_TRUE(line_across(image, px(fourteenth.right) + 1, px(fifteenth.left) - 1, px(fifteenth.top), px(fifteenth.bottom), true))
      << "a line between the 14th and the 15th";
}

// What a document's pages draw, read from their trace: lines of one page, each whole (less
// its indent) and in their order, and points nothing is filled over (no fill, no metafile
// placed there).
struct DrawnFact {
  const char* file;  // under the corpus
  int page;          // from 1
  std::vector<std::string> lines;
  std::vector<std::pair<double, double>> bare{};  // points, in points from the top left
};

// The lines of page `number` of a trace, each without its indent.
std::vector<std::string> page_of_trace(const std::string& trace, int number) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  int page = 0;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
    if (line.rfind("page ", 0) == 0) {
      ++page;
      continue;
    }
    if (page == number) lines.push_back(line);
  }
  return lines;
}

// Whether a line of the trace fills over (x, y): a fill of a path in the page's space whose
// bounds hold the point, or a metafile placed over it.
bool fills_over(const std::string& line, double x, double y) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word == "metafile") {
    double width = 0, height = 0, left = 0, top = 0;
    const std::size_t over = line.find(" over "), matrix = line.find(" matrix ");
    if (over == std::string::npos || matrix == std::string::npos) return false;
    std::istringstream(line.substr(over + 6)) >> width >> height;
    double skip = 0;
    std::istringstream(line.substr(matrix + 8)) >> skip >> skip >> skip >> skip >> left >> top;
    return x >= left && x <= left + width && y >= top && y <= top + height;
  }
  if (word != "fill" || line.find(" at ") != std::string::npos || line.find(" matrix ") != std::string::npos) {
    return false;
  }
  const std::size_t path = line.find(" M ");
  if (path == std::string::npos) return false;
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  std::istringstream points(line.substr(path));
  std::vector<double> numbers;
  for (std::string token; points >> token;) {
    if (token.size() == 1 && std::isalpha(static_cast<unsigned char>(token[0]))) continue;
    numbers.push_back(std::stod(token));
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
    left = std::min(left, numbers[i]);
    right = std::max(right, numbers[i]);
    top = std::min(top, numbers[i + 1]);
    bottom = std::max(bottom, numbers[i + 1]);
  }
  return x >= left && x <= right && y >= top && y <= bottom;
}

void PrintTo(const DrawnFact& fact, std::ostream* out) { *out << fact.file << " page " << fact.page; }

class CorpusTrace : public ::testing::TestWithParam<DrawnFact> {};

TEST_P(CorpusTrace, DrawsWhatTheDocumentHolds) {
  SKIP_WITHOUT_CORPUS();
  const DrawnFact& fact = GetParam();
  const std::string source = corpus + "/" + fact.file;
  if (!std::filesystem::exists(source)) GTEST_SKIP() << fact.file << " is not here";
  const auto trace = trace_pub_document(source);
  ASSERT_TRUE(trace) << trace.error();
  const std::vector<std::string> lines = page_of_trace(*trace, fact.page);
  ASSERT_FALSE(lines.empty()) << "no page " << fact.page;
  auto at = lines.begin();
  for (const std::string& expected : fact.lines) {
    const auto found = std::find(at, lines.end(), expected);
    EXPECT_NE(found, lines.end()) << "no line, in its place, " << expected;
    if (found != lines.end()) at = found + 1;
  }
  for (const auto& [x, y] : fact.bare) {
    for (const std::string& line : lines) EXPECT_FALSE(fills_over(line, x, y)) << x << ", " << y << ": " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusTrace,
    ::testing::ValuesIn(std::vector<DrawnFact>{
        // test97's car, the page its preview shows, comes first; the table on it is drawn first,
        // its rows in Publisher's light grey, and the car over them (the second row and the sixth).
        {"libmspub-test/8.0/test97.pub",
         1,
         {"fill #efefef M 108.00 185.70 L 187.20 185.70 L 187.20 244.20 L 108.00 244.20 Z M 108.00 185.70",
          "fill #efefef M 108.00 419.70 L 187.20 419.70 L 187.20 478.20 L 108.00 478.20 Z M 108.00 419.70",
          "metafile 15168 bytes 24d2ebffce9affec over 625.50 299.25 as vectors matrix 1.00 0.00 0.00 1.00 31.10 "
          "285.95"}},
        // essai97's page of autoshapes: the third shape of the first row is a diamond (libmspub
        // alone draws it as a bent arrow, which fills two of its frame's corners).
        {"libmspub-test/8.0/essai97.pub",
         1,
         {"stroke #000000 width 1.00 M 392.62 99.00 L 420.75 131.62 L 392.62 164.25 L 364.50 131.62 Z M 392.62 99.00"},
         {{370, 104}, {414, 104}, {370, 158}, {414, 158}}},
        // pub98.t2's snowman is a picture in a group (with its caption); libmspub passes over
        // grouped pictures.
        {"libmspub-test/8.5/pub98.t2.pub",
         1,
         {"metafile 2722 bytes 7c8ca253390a8edd over 183.11 260.52 as vectors matrix 1.00 0.00 0.00 1.00 143.88 "
          "302.09"}},
        // Publisher 98 keeps a shape's fill 2 bytes before where libmspub reads it: pub98t1's
        // cover has a maroon block (the palette's second colour) behind its title.
        {"libmspub-test/8.5/pub98t1.pub",
         1,
         {"fill #800000 M 558.00 36.00 L 744.48 36.00 L 744.48 348.19 L 558.00 348.19 Z M 558.00 36.00"}},
        // essai98's page of shapes: a blue and a light grey rectangle, and a rectangle with a
        // 2-point line and no fill, which libmspub's reading fills black. Its first line too is
        // kept 2 bytes early: the orange rectangle's 8-point left side lies inside its frame (261 to
        // 342 across), the first circle's 1-point outline runs through (162.5, 429.75), and the
        // rectangle with a picture border, whose 33-point "lines" libmspub drew as a black square,
        // shows no line.
        {"libmspub-test/8.5/essai98.pub",
         1,
         {"stroke #ff6600 width 8.00 M 265.00 135.00 L 265.00 90.00",
          "stroke #ff6600 width 8.00 M 261.00 94.00 L 342.00 94.00",
          "fill #0000ff M 108.00 184.50 L 189.00 184.50 L 189.00 229.50 L 108.00 229.50 Z M 108.00 184.50",
          "fill #cccccc M 207.00 189.00 L 288.00 189.00 L 288.00 234.00 L 207.00 234.00 Z M 207.00 189.00",
          "stroke #000000 width 1.00 M 202.00 429.75 C 202.00 440.66 193.16 449.50 182.25 449.50 C 171.34 449.50 "
          "162.50 440.66 162.50 429.75 C 162.50 418.84 171.34 410.00 182.25 410.00 C 193.16 410.00 202.00 418.84 "
          "202.00 429.75"},
         {{403.2, 148.3}, {271, 112}, {164, 429.75}, {121, 107}}},
    }));

// Publisher 2.0 writes an object's frame 2 bytes before where libmspub reads it, so it put
// origami's pictures thousands of inches off the page, which came out blank. The folding
// diagram Publisher's preview shows, yellow and blue areas between lines, is on a page.
TEST(CorpusPictures, Publisher20PicturesLieInTheirFrames) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const std::string target = folder.file("origami.pdf");
  ASSERT_TRUE(render_pub_to_pdf(corpus + "/libmspub-test/2.0/origami.pub", target));
  const int pages = std::atoi(run_tool("qpdf --show-npages " + quoted(target)).output.c_str());
  int most_yellow = 0;
  int most_blue = 0;
  for (int page = 1; page <= pages; ++page) {
    const PageImage image = draw_page(target, page, folder.file("origami"));
    int yellow = 0;
    int blue = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const unsigned char* pixel = image.at(x, y);
        yellow += pixel[0] > 200 && pixel[1] > 200 && pixel[2] < 80 ? 1 : 0;
        blue += pixel[0] < 80 && pixel[1] < 80 && pixel[2] > 200 ? 1 : 0;
      }
    }
    if (yellow + blue > most_yellow + most_blue) most_yellow = yellow, most_blue = blue;
  }
  // About a tenth of the page each.
  EXPECT_GT(most_yellow, 20000);
  EXPECT_GT(most_blue, 5000);
}

// text-format's line of underline styles: a dotted or dashed underline is drawn broken into
// pieces, a single one whole; its outlined word, hyphenated at the line's end, stays in the
// text layer.
TEST(CorpusText, DottedAndDashedUnderlinesAreBrokenAndOutlinedTextStaysText) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const std::string target = folder.file("text-format.pdf");
  ASSERT_TRUE(render_pub_to_pdf(corpus + "/libmspub-test/9.0/text-format.pub", target));
  EXPECT_GT(find_word(target, 1, "line,").right, 0) << "outlined text is searchable text";
  constexpr int scale = 4;
  const PageImage page = draw_page(target, 1, folder.file("text-format-1"), scale);
  ASSERT_GT(page.width, 0);
  // Pieces of ink along the underline: the darkest row just above the word's bottom edge.
  auto underline_pieces = [&](const WordPlace& word) {
    int most_ink = 0;
    int pieces = 0;
    for (int y = static_cast<int>((word.bottom - 2) * scale); y < static_cast<int>((word.bottom + 1) * scale); ++y) {
      int ink = 0;
      int runs = 0;
      bool inside = false;
      for (int x = static_cast<int>(word.left * scale) + 2; x < static_cast<int>(word.right * scale) - 2; ++x) {
        const bool dark = page.holds(x, y) && page.at(x, y)[0] < 160;
        ink += dark ? 1 : 0;
        runs += dark && !inside ? 1 : 0;
        inside = dark;
      }
      if (ink > most_ink) {
        most_ink = ink;
        pieces = runs;
      }
    }
    return pieces;
  };
  struct Case {
    const char* word;
    bool broken;
  };
  for (const Case& c : {Case{"single,", false}, Case{"dotted,", true}, Case{"dash,", true}}) {
    const WordPlace word = find_word(target, 1, c.word);
    ASSERT_GT(word.right, 0) << c.word;
    if (c.broken) {
      EXPECT_GE(underline_pieces(word), 5) << c.word;
    } else {
      EXPECT_EQ(underline_pieces(word), 1) << c.word;
    }
  }
}

TEST(CorpusFailures, UnsupportedAndDamagedDocumentsFailCleanly) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"libmspub-test/1.0/EMPTY1.PUB", "Publisher 1.0"},
      {"libmspub-test/1.0/EMPTY1A.PUB", "Publisher 1.0"},
      {"libmspub-test/1.0/CALEND1.PUB", "Publisher 1.0"},
      {"poi/clusterfuzz-testcase-minimized-POIHPBFFuzzer-4701121678278656.pub", "is damaged"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    const auto result = render_pub_to_pdf(corpus + "/" + c.path, folder.file("out.pdf"));
    ASSERT_FALSE(result) << c.path;
    EXPECT_NE(result.error().find(c.expected), std::string::npos) << result.error();
    EXPECT_TRUE(folder.names().empty()) << c.path;
  }
}

TEST(CorpusFailures, AnUnwritableTargetIsReportedAndLeavesNothing) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  const std::string source = corpus + "/poi/Sample.pub";
  const auto missing_folder = render_pub_to_pdf(source, folder.file("no/such/folder/out.pdf"));
  ASSERT_FALSE(missing_folder);
  EXPECT_NE(missing_folder.error().find("cannot write"), std::string::npos) << missing_folder.error();
  EXPECT_NE(missing_folder.error().find("No such file or directory"), std::string::npos) << missing_folder.error();

  std::filesystem::create_directory(folder.file("taken.pdf"));
  std::filesystem::create_directory(folder.file("taken.pdf/inside"));
  const auto taken = render_pub_to_pdf(source, folder.file("taken.pdf"));
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().find("cannot write"), std::string::npos) << taken.error();
  EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken.pdf/inside")));
  EXPECT_EQ(folder.names(), std::vector<std::string>{"taken.pdf"});
}

TEST(CorpusFailures, AnExistingTargetIsReplacedWhole) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  testing::write_file(folder.file("out.pdf"), "an earlier PDF");
  ASSERT_TRUE(render_pub_to_pdf(corpus + "/poi/Simple.pub", folder.file("out.pdf")));
  EXPECT_EQ(testing::read_file(folder.file("out.pdf")).rfind("%PDF-", 0), 0u);
}

// The server's standard output is its protocol channel: libmspub, libwmf, GLib and the
// rest must not say a word there, nor on stderr, whatever the document.
TEST(CorpusQuiet, RenderingWritesNothingOnStandardStreams) {
  SKIP_WITHOUT_CORPUS();
  ScratchFolder folder;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".pub" && extension != ".PUB") continue;
    const auto outcome =
        testing::run_render_child(entry.path().string(), folder.file("out.pdf"), folder.file("output.txt"));
    ASSERT_TRUE(outcome.exited) << entry.path() << " ended by signal " << outcome.signal;
    if (outcome.exit_code == 0) {
      EXPECT_EQ(outcome.output, "") << entry.path();
    } else {
      // render_one prints the failure itself, as one line; anything else leaked.
      EXPECT_EQ(outcome.exit_code, 1) << entry.path();
      EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
    }
    std::filesystem::remove(folder.file("out.pdf"));
  }
}

}  // namespace
}  // namespace pubserver
