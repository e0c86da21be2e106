// The document model as text: the dump's form on hand-made documents, and what the renderer
// reads from real documents, checked on the model instead of on pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "expected_file.h"
#include "render/document/document.h"
#include "render/document/dump.h"
#include "render/document/not_drawn.h"
#include "render/render.h"

namespace pubserver {
namespace {

Item item(Identity identity, ReadBy by, std::optional<Box> frame, Drawing drawing = {}) {
  Item made;
  made.identity = identity;
  made.read_by = by;
  made.frame = frame;
  made.drawing = std::move(drawing);
  return made;
}

Path square(double x, double y, double side) {
  Path path(5);
  const double corners[4][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  for (int i = 0; i < 4; ++i) {
    path[i].kind = i == 0 ? PathSegment::Kind::move_to : PathSegment::Kind::line_to;
    path[i].points = {corners[i][0], corners[i][1], 0, 0, 0, 0};
  }
  path[4].kind = PathSegment::Kind::close;
  return path;
}

// Every kind of item, with each field that paints set somewhere, in the dump's form: the
// items are written from what they draw, nothing else.
TEST(DocumentDump, WritesEveryItemFromWhatItDraws) {
  StyledPath dashed{square(0, 36, 72), true, {}};
  dashed.style.fill = GraphicStyle::Fill::solid;
  dashed.style.fill_colour = {1, 0.5, 0};
  dashed.style.fill_opacity = 0.5;
  dashed.style.stroke = true;
  dashed.style.stroke_width = 0.75;
  dashed.style.dashes = {3, 1};
  dashed.style.shadow = Shadow{2, 3, {0.5, 0.5, 0.5}, 0.4};
  Item shape = item(Identity::chunk(18), ReadBy::contents, Box{-0.001, 36, 144.127, 72}, dashed);
  shape.shape_type = 4;

  StyledPath arrow{square(0, 0, 10), false, {}};
  arrow.style.stroke = true;
  arrow.style.stroke_colour = {0, 0, 1};
  arrow.style.end_arrow = {Arrowhead::Kind::stealth, 0, 2};
  StyledPath shaded{square(10, 10, 10), true, {}};
  shaded.style.fill = GraphicStyle::Fill::gradient;
  shaded.style.gradient.kind = Gradient::Kind::radial;
  shaded.style.gradient.stops = {{0, {1, 1, 1}, 1}, {1, {0, 0, 0}, 0.5}};
  shaded.style.even_odd = true;
  const Item grouped = item({}, ReadBy::libmspub, Box{0, 0, 20, 20}, Group{{arrow, shaded}});

  FramedImage photo;
  photo.frame = {5, 6, 70, 80};
  photo.picture.mime_type = "image/png";
  const unsigned char bytes[] = {1, 2, 3};
  photo.picture.data = librevenge::RVNGBinaryData(bytes, sizeof bytes);
  photo.picture.rotation_degrees = 90;
  photo.picture.crop = {0.25, 0, 0, 0.5};
  photo.picture.transparent_colour = Rgb{1, 1, 1};
  photo.picture.opacity = 0.39;
  Item picture = item(Identity::shape(296), ReadBy::libmspub, photo.frame, photo);
  picture.alternative_text = "A \"WordArt\" heading";

  TextBox box;
  box.box = {10, 20, 200, 100};
  box.padding_left = box.padding_right = 4;
  box.vertical_align = TextBox::VerticalAlign::middle;
  box.columns = 2;
  box.column_gap = 12;
  SpanStyle style;
  style.font_name = "Gill Sans";
  style.font_embedded = true;
  style.size_points = 12;
  style.bold = true;
  style.underline = SpanStyle::Underline::dotted;
  style.letter_outline = LetterOutline{{0.93, 0.49, 0.19}, 0.88};
  Paragraph paragraph;
  paragraph.style.align = ParagraphStyle::Align::centre;
  paragraph.style.space_after = 6;
  paragraph.style.tabs = {{72, TabStop::Kind::decimal}};
  paragraph.runs = {{style, "Say \"hi\"\tthere"}};
  Paragraph empty;
  empty.first_span = SpanStyle{};
  box.flow.paragraphs = {paragraph, empty};
  Item text = item({}, ReadBy::libmspub, box.box, box);
  text.keeps_text_clear = box.box;
  text.wrap_distances = {1, 2, 3, 4};
  LaidOutLine shown{std::nullopt, 1, "Say \"hi\"", 114, 40, {{"Say \"hi\"", "Gill Sans Bold 12px", 0, 40.5}}};
  text.layout = TextLayoutSummary{{shown}, TextPosition{1, 0}};
  text.story = StoryPlace{9, 1};

  WordArt art;
  art.text = "Two\nlines";
  art.font = "Impact";
  art.frame = {10, 20, 30, 40};
  art.fill = Rgb{1, 1, 1};
  art.line = Rgb{0, 0, 0};
  art.align = WordArt::Align::left;

  Table table;
  table.box = {0, 0, 100, 50};
  table.column_widths = {60, 40};
  table.row_heights = {50};
  TableCell cell;
  cell.column_span = 2;
  cell.background = Rgb{0.9, 0.9, 0.9};
  cell.borders[2] = {1.5, {1, 0, 0}};
  cell.text.append(SpanStyle{}, "cell");
  table.cells = {cell};

  Page first;
  first.identity = Identity::chunk(266);
  first.width = 612;
  first.height = 792;
  first.items = {shape, grouped, picture, text, item(Identity::shape(1025), ReadBy::escher, art.frame, art)};
  // A page handed over inside a master: written, its items not drawn.
  Page inside_master;
  inside_master.width = 100;
  inside_master.height = 100;
  inside_master.items_drawn = false;
  Page background;
  background.role = Page::Role::background;
  background.width = 612;
  background.height = 792;
  background.written = false;
  Page read_here;
  read_here.role = Page::Role::read_here;
  read_here.width = 396;
  read_here.height = 612;
  read_here.items = {item(Identity::chunk(7), ReadBy::contents, table.box, table)};
  read_here.links = {{Identity::shape(311), Box{1.5, 2, 30, 40}, "https://example.org/?a=1&b=\"2\""}};
  Document document;
  document.pages = {first, inside_master, background, read_here};
  document.embedded_fonts = {"Gill Sans"};
  document.text_faces = {{"Gill Sans", "Gill Sans"}, {"Calibri", "Carlito"}};
  document.characters_not_drawn = 3;
  document.metadata = {{"title", "Spring"}, {"author", "A. N. Other"}};

  pubserver::testing::expect_as_file(dump(document), "every_item.dump");
}

TEST(NotDrawnSummary, NamesEachKindLostWithItsCount) {
  struct Case {
    std::size_t characters, pictures, wordart;
    const char* summary;
  };
  const Case cases[] = {
      {0, 0, 0, ""},
      {1, 0, 0, "1 character"},
      {12, 1, 0, "12 characters, 1 picture"},
      {0, 3, 1, "3 pictures, 1 WordArt"},
      {2, 2, 2, "2 characters, 2 pictures, 2 WordArt"},
  };
  for (const Case& c : cases) {
    Document document;
    document.characters_not_drawn = c.characters;
    document.pictures_not_drawn = c.pictures;
    document.wordart_not_drawn = c.wordart;
    EXPECT_EQ(not_drawn_summary(document), c.summary);
    if (c.pictures > 0) {
      EXPECT_NE(dump(document).find("pictures not drawn " + std::to_string(c.pictures) + "\n"), std::string::npos);
    }
  }
}

// A publication without a page written is exported as one blank page, and says so.
TEST(DocumentDump, ADocumentWithoutAPageWrittenIsOneBlankPage) {
  EXPECT_EQ(dump(Document{}), "blank page size 612.00 792.00\n");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Facts of real documents, read into the model, each in the document's dump: a line of it
// whole, or an item's line whole and, after it, words of what the item draws, each found
// among the item's lines in the order given.
struct ReadingFact {
  const char* file;  // under the corpus
  std::vector<std::string> lines;
};

// Whether `fact` is in `lines`, as ReadingFact says.
bool holds(const std::vector<std::string>& lines, const std::string& fact) {
  const std::vector<std::string> parts = lines_of(fact);
  if (parts.empty()) return false;
  for (auto line = lines.begin(); line != lines.end(); ++line) {
    if (*line != parts[0]) continue;
    const std::size_t depth = line->find_first_not_of(' ');
    // Several words may be found on one line, in the order they are given.
    std::size_t found = 1;
    for (auto next = line + 1; next != lines.end() && found < parts.size();) {
      if (next->find_first_not_of(' ') <= depth) break;
      if (next->find(parts[found]) != std::string::npos) {
        ++found;
      } else {
        ++next;
      }
    }
    if (found == parts.size()) return true;
  }
  return false;
}

TEST(ReadingFacts, AreFoundInTheirItemInOrder) {
  const std::vector<std::string> lines = lines_of(
      "  item 1 path unnamed by libmspub\n    path\n      fill #ff0000\n      stroke #000000 width 1.00\n"
      "  item 2 path unnamed by libmspub\n    path\n      fill #00ff00\n");
  const struct {
    const char* fact;
    bool held;
  } cases[] = {
      {"  item 1 path unnamed by libmspub", true},
      {"  item 1 path unnamed by libmspub\nfill #ff0000\nstroke #000000", true},
      {"  item 1 path unnamed by libmspub\nstroke #000000\nfill #ff0000", false},  // out of order
      {"  item 1 path unnamed by libmspub\nstroke\n#000000 width", true},           // on one line
      {"  item 1 path unnamed by libmspub\nfill #00ff00", false},                  // the next item's
      {"  item 1 path", false},                                                     // a line is whole
  };
  for (const auto& c : cases) EXPECT_EQ(holds(lines, c.fact), c.held) << c.fact;
}

class DocumentModel : public ::testing::TestWithParam<ReadingFact> {};

TEST_P(DocumentModel, HoldsWhatTheDocumentSays) {
  const std::filesystem::path corpus = TARVOKE_CORPUS;
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  const ReadingFact& fact = GetParam();
  if (!std::filesystem::exists(corpus / fact.file)) GTEST_SKIP() << fact.file << " is not here";
  const auto document = read_pub_document((corpus / fact.file).string());
  ASSERT_TRUE(document) << document.error();
  const std::string text = dump(*document);
  const std::vector<std::string> lines = lines_of(text);
  for (const std::string& expected : fact.lines) EXPECT_TRUE(holds(lines, expected)) << expected << "\nin:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DocumentModel, ::testing::ValuesIn(std::vector<ReadingFact>{
    {"libmspub-test/3.0/tablev3.PUB",
     {"page 1 read-here chunk:508 size 612.00 792.00",
      "  item 1 table chunk:460 by contents frame 99.00 99.00 469.80 413.70",
      "page 2 read-here chunk:504 size 612.00 792.00",
      "page 3 background chunk:472 size 612.00 792.00 left-out"}},
    {"libmspub-test/8.0/essai97.pub",
     {"page 3 read-here chunk:366 size 612.00 792.00",
      "  item 1 table chunk:367 by contents frame 157.50 130.50 232.88 230.63",
      "page 5 background chunk:395 size 612.00 792.00 left-out"}},
    {"libmspub-test/8.5/wizard98.pub",
     {"  item 17 path chunk:346 by contents frame 36.00 36.00 59.79 58.20\nfill #ff0000",
      "  item 19 path chunk:348 by contents frame 95.79 36.00 59.79 58.20\nfill #ffcc00"}},
    // A rectangle inside a group, whose sides libmspub strokes one line each: the parts are
    // named by the member they draw, and its outline, read here, takes the place of all four
    // sides (the first stays, without its stroke, in a group with the outline read, yellow and
    // 3 points wide, drawn after it). The four squares whose fills are read here lie where the file puts them:
    // after what comes before them, behind the rectangle and the clip art drawn on them.
    {"libmspub-test/8.5/wizard98.pub",
     {"  item 20 path chunk:349 by contents frame 36.00 94.20 59.79 58.20\nfill #ffcc00",
      "  item 21 group chunk:351 by libmspub frame 36.00 36.00 0.00 708.48\ngroup\nstroke #ffcc00 width 3.00",
      "  item 22 path unnamed by libmspub frame 44.74 108.32 42.31 26.20\nfill picture"}},
    // The maroon block behind the cover's title, whose fill libmspub misreads.
    {"libmspub-test/8.5/pub98t1.pub",
     {"page 1 page chunk:285 size 792.00 612.00",
      "  item 1 path chunk:323 by contents frame 558.00 36.00 186.48 312.19\nfill #800000",
      "  item 5 text chunk:329 by libmspub frame 632.63 162.00 104.65 63.00\nrun \"Fund-raiser Title\""}},
    // Publisher 2.0 pictures in their frames on their pages, where libmspub's reading put
    // them thousands of inches away.
    {"libmspub-test/2.0/origami.pub",
     {"page 1 page chunk:272 size 612.00 792.00",
      "  item 1 image chunk:306 by contents frame 234.00 612.00 144.00 144.00",
      "  item 2 image chunk:309 by contents frame 36.00 36.00 540.00 540.00",
      "  item 1 image chunk:311 by contents frame 36.00 36.00 540.00 720.00"}},
    // The table libmspub drops, behind the picture that comes after it in the file; libmspub's
    // objects named by their chunks, a picture with its line and a box's line and text each
    // one object.
    {"libmspub-test/8.0/test97.pub",
     {"  item 1 table chunk:328 by contents frame 108.00 108.00 396.00 487.20",
      "  item 2 path chunk:327 by libmspub frame 31.10 285.95 625.50 299.25\nfill picture",
      "  item 3 path chunk:327 by libmspub frame 31.10 285.95 625.50 299.25\nstroke #000000 width 8.00",
      "  item 3 path chunk:269 by libmspub frame 319.50 207.00 148.50 108.00\nstroke #000000 width 1.00"}},
    // libmspub's objects named by the Escher shapes they are: a text box's fill and text, a
    // group's four members.
    {"poi/SampleNewsletter.pub",
     {"  item 1 path shape:292 by libmspub type 202 frame 189.92 255.12 102.33 232.44\nfill #ffffff",
      "  item 24 path shape:309 by libmspub frame 36.00 36.00 23.26 745.81\nfill #6633cc",
      "  item 27 path shape:309 by libmspub frame 59.26 36.00 500.02 25.28\nfill #ff00ff",
      "  item 34 wordart shape:293 by escher frame 306.14 442.20 96.38 33.99\nwordart \"Liberty\"\nfill #ffffff line #000000 0.75"}},
    // essai97's page of autoshapes, by the numbers Publisher 97 gives them where it keeps them
    // (libmspub looks 8 bytes further on): a triangle's 6, then the diamond's 12.
    {"libmspub-test/8.0/essai97.pub",
     {"  item 2 path chunk:402 by libmspub type 6 frame 265.50 101.25 49.50 51.75\nstroke #000000 width 1.00",
      "  item 3 path chunk:303 by libmspub type 12 frame 364.50 99.00 56.25 65.25\nstroke #000000 width 1.00"}},
    // Publisher 98 keeps a shape's fill 2 bytes before where libmspub reads it: essai98's blue
    // and light grey rectangles, whose sides libmspub strokes one at a time, are filled as read
    // (the first side drawing the whole shape read after it), and the rectangle with a 2-point
    // line and no fill, which libmspub's reading fills black, stays unfilled.
    {"libmspub-test/8.5/essai98.pub",
     {"  item 15 group chunk:417 by libmspub frame 108.00 184.50 0.00 45.00\ngroup\nfill #0000ff\nstroke #000000 width 1.00",
      "  item 16 group chunk:416 by libmspub frame 207.00 189.00 0.00 45.00\ngroup\nfill #cccccc\nstroke #000000 width 1.00",
      "  item 13 group chunk:414 by libmspub frame 361.80 126.00 81.00 45.00\ngroup\nstroke #ff6600 width 2.00"}},
    // libmspub hands test97's pages over in the order of their chunk ids; the document lists
    // the page of the green car, the third by id, first.
    {"libmspub-test/8.0/test97.pub",
     {"page 1 page chunk:396 size 612.00 792.00",
      "page 2 page chunk:258 size 612.00 792.00",
      "page 3 page chunk:266 size 612.00 792.00"}},
    // Pages named by their chunks, in the order the document lists them, which is not their
    // chunks' order: libmspub hands them over in that order, the background page among them.
    {"libmspub-test/8.0/essai97.pub",
     {"page 1 page chunk:298 size 612.00 792.00",
      "page 2 page chunk:372 size 612.00 792.00",
      "page 4 page chunk:266 size 612.00 792.00",
      "page 6 page chunk:401 size 612.00 792.00"}},
    // A 2002+ document's pages are named by their chunks in its Contents directory, in the
    // document's order.
    {"../reference/rewopsri+cprogramming/Publication1.pub",
     {"page 1 page chunk:266 size 595.28 841.89",
      "page 2 page chunk:324 size 595.28 841.89",
      "page 3 page chunk:296 size 595.28 841.89",
      "page 16 page chunk:410 size 595.28 841.89"}},
    // A code listing whose lines are text boxes set inline in the story, one a paragraph:
    // each box's text where its U+FFFC stands.
    {"../reference/rewopsri+cprogramming/Publication1.pub",
     {"  item 1 text shape:327 by libmspub type 202 frame 27.75 25.50 538.94 784.59\nwhile(i<n){\nif(n%i==0)\nsum=sum+i;\ni++;\nif(sum==n)\n%d is a perfect number\nelse\n"
      "%d is not a perfect number\nreturn\u00a00;\nSample output:\nEnter a number: 6\n6 is a perfect number"}},
    // Latin text in the font its run's Latin entry names, or, where it has none, in its
    // paragraph style's: the newsletter's body text (its run's list names Sylfaen for another
    // script) in the Normal style's Franklin Gothic Book; rewopsri's "Result:" (Times New Roman
    // for the run as a whole) in Calibri, and the sample output beside it, whose Latin entry
    // takes the run's font, in Times New Roman.
    {"poi/SampleNewsletter.pub",
     {"  item 2 text shape:292 by libmspub type 202 frame 189.92 255.12 102.33 232.44\nrun \"This week in class\nfont \"Franklin Gothic Book\""}},
    {"../reference/rewopsri+cprogramming/Publication1.pub",
     {"  item 7 text shape:398 by libmspub type 202 frame 37.28 115.50 518.82 691.41\nrun \"10  15  20  25\" font \"Times New Roman\"\n"
      "run \"Result:\u2028\" font \"Calibri\""}},
    // A 2002+ table's cells set upright as their cells chunk says: robertsatya's table in the
    // middle of its rows, as Publisher shows it (its first line 6 points lower than at the top).
    {"../reference/robertsatya+xdctcp/poster.pub",
     {"  item 29 table shape:355 by libmspub type 201 frame 1216.09 1268.68 1021.21 211.94\ncell column 1 row 1 middle\n"
      "line cell 1 \"Parameter\" at 1314.70 1297.21"}},
    // The page-number fields of a newsletter's inside pages show their pages' numbers.
    {"poi/SampleNewsletter.pub",
     {"  item 14 text shape:332 by libmspub type 202 frame 83.37 36.00 147.48 19.27\nrun \"Page 2\u2028\"",
      "  item 16 text shape:362 by libmspub type 202 frame 364.40 36.00 147.47 19.27\nrun \"Page 3\u2028\""}},
    {"poi/Sample.pub",
     {"page 2 page chunk:295 size 595.28 841.89",
      "metadata author \"Nick Burch\""}},
    // Names read in the property set's own code page (1252 and 1254), as Publisher's PDFs of
    // these documents carry them.
    {"../reference/dbo1001+TFG-Datos-publicos/poster.pub",
     {"metadata title \"TFG Datos públicos\"",
      "metadata author \"Iván Arjona Alonso\""}},
    {"../reference/Ankara-Instruments+public_description/poster.pub",
     {"metadata author \"Mehmet Emre Doğan\""}},
    // Shapes' links, a picture's in a group among them, over their frames, and pictures'
    // alternative text, as Publisher's PDF of the poster has them.
    {"../reference/dbo1001+TFG-Datos-publicos/poster.pub",
     {"  link shape:317 area 518.82 3134.70 141.73 141.73 uri \"https://www.codacy.com/?utm_source=github.com&utm_medium=referral&utm_content=IvanArjona/TFG-Datos-publicos&utm_campaign=Badge_Grade\"",
      "  link shape:307 area 401.50 2938.62 158.46 141.73 uri \"http://flask.pocoo.org/\"",
      "  link shape:311 area 1427.53 2913.97 340.16 340.16 uri \"https://tfg-datos-publicos.nanoapp.io/\"",
      "  link shape:315 area 1898.65 2918.28 340.16 340.16 uri \"https://github.com/IvanArjona/TFG-Datos-publicos\"",
      "    alternative text \"Universidad de Burgos\"",
      // A link on a story's text: the letters it lies over, by their bytes in the paragraph.
      "    text link paragraph 9 bytes 0-29 uri \"https://tfg-datos-publicos.nanoapp.io/\""}},
    // A sample card of Publisher for Office 365 (beside the corpus, with the PDF Publisher made
    // of it): its circles say they are filled and name no colour, so white, which libmspub
    // leaves unfilled; and its WordArt comes right after the circles before it, with no empty
    // frame of libmspub's drawn for it.
    {"../reference/samplecard238+Sample-Card-Downloads/Publication1.pub",
     {"  item 3 path shape:330 by libmspub type 120 frame 344.30 508.61 83.72 57.35\nfill #ffffff\nstroke #000000 width 2.50",
      "  item 4 path shape:331 by libmspub type 120 frame 483.91 508.61 83.72 57.35\nfill #ffffff\nstroke #000000 width 2.50",
      "  item 5 wordart shape:332 by escher frame 331.62 476.37 109.86 18.35\nwordart \"Transmission\\n\"\nfill #ffffff line #d8d8d8 0.50"}},
    // A poster's heading with Publisher 2010's text outline, which Publisher exports as
    // shapes: its letters outlined in the orange the text stream's colour list names.
    {"../reference/PhishingEmails+LiveProjectsTemplate/Poster1.pub",
     {"  item 4 text shape:747 by libmspub type 202 frame 153.21 172.12 521.68 60.00\nrun \"DID YOU KNOW?:\"\noutlined #ed7d31 0.88"}},
    // Shadings read from the shapes' own options, as Publisher's PDFs draw them: dbo1001's
    // page blue at two corners and pale between them (libmspub keeps the pale shade alone),
    // its header band scaled with its box, from the fill colour at the bottom left corner to a
    // less opaque back colour at the top right; robertsatya's header dark at the top.
    {"../reference/dbo1001+TFG-Datos-publicos/poster.pub",
     {"  item 1 path shape:308 by libmspub type 1 frame 0.00 0.00 2383.94 3370.39\n"
      "fill gradient linear angle 30.00 centre 0.50 0.50 stops 0.00 #009dd9 0.50 #dbf5f9 1.00 #009dd9",
      "  item 3 path shape:334 by libmspub type 1 frame 0.17 -0.52 2383.59 615.13\n"
      "fill gradient linear angle 135.00 in square centre 0.50 0.50 stops 0.00 #c0eaf2 1.00 #dfebf7 opacity 0.92"}},
    {"../reference/robertsatya+xdctcp/poster.pub",
     {"  item 1 path shape:293 by libmspub type 1 frame 60.00 60.00 3336.60 357.00\n"
      "fill gradient linear angle 0.00 in square centre 0.50 0.50 stops 0.00 #003366 1.00 #004284"}},
    // Ankara's title: WordArt glowing 18 points out in its palette's light blue at 0.4, as
    // Publisher's PDF draws it.
    {"../reference/Ankara-Instruments+public_description/poster.pub",
     {"  item 1 wordart shape:304 by escher frame 380.79 56.39 922.20 120.91\n"
      "wordart \"PingLauncher400V\" font \"Magneto\" frame 380.79 56.39 922.20 120.91 bold centre fill #063d71 glow "
      "#5b9bd5 opacity 0.40 radius 18.00"}},
    // Photos whose 3-point line is on and names no colour: black, as Publisher draws it, on
    // the outline the picture fills. The last photo's sides, which libmspub strokes in their
    // defaults (0.75 points) after it, leave their place to that line: the items after it
    // move up one. Each photo has its shadow, black at 40%, down and right.
    {"../reference/Ankara-Instruments+public_description/poster.pub",
     {"  item 2 path shape:296 by libmspub type 1 frame 401.79 189.88 115.39 145.89\ncrop 0.030 0.041 0.060 0.059\nstroke #000000 width 3.00\nshadow #000000 opacity 0.40 offset 2.83 2.83",
      "  item 6 path shape:313 by libmspub type 1 frame 1167.90 189.45 119.34 146.32\ncrop 0.000 0.028 0.000 0.028\nstroke #000000 width 3.00\nshadow #000000 opacity 0.40 offset 2.83 2.83",
      "  item 8 path shape:380 by libmspub type 1 frame 36.00 396.62 511.27 1013.73\nstroke #000000 width 2.00",
      "  item 13 path shape:305 by libmspub type 1 frame 1382.11 8.69 236.00 254.55\ncrop 0.000 0.113 0.692 0.142\nopacity 0.39"}},
    // GrafDaniel's page background, which its master page fills with a texture: named by the
    // master's background shape, its tiles at half the size the picture says it is.
    {"../reference/GrafDaniel+Authentifizierung21Jh/Poster.pub",
     {"  item 1 path shape:294 by libmspub type 1 frame 0.00 0.00 2383.92 1683.79\ntiles 0.50 0.50"}},
    // Charts whose transparent colour, which libmspub does not read, is white and light grey.
    {"../reference/robertsatya+xdctcp/poster.pub",
     {"  item 28 path shape:352 by libmspub type 1 frame 1222.36 591.17 1009.26 677.52\ntransparent #ffffff",
      "  item 48 path shape:344 by libmspub type 1 frame 2467.48 693.75 757.18 384.44\ntransparent #bfbfbf"}},
    // Lines with arrowheads, which libmspub reads and hands none of over.
    {"libmspub-test/14.0/REG-TST2-pub2010.pub",
     {"  item 2 path shape:394 by libmspub type 20 frame 237.38 97.70 82.12 0.90\nstroke #000000 width 1.00\narrows triangle medium large, none",
      "  item 4 path shape:419 by libmspub type 20 frame 95.41 126.50 95.85 1.12\nstroke #000000 width 1.00\narrows triangle medium large, triangle medium large"}},
    // Bullets and numbers, which libmspub reads and hands none of over: Symbol's codes as the
    // characters they stand for, each label hanging in front of its paragraph's text. The
    // listing's numbered line shows the 5 its list starts from, as Publisher's PDF does.
    {"libmspub-test/14.0/REG-TXT1-pub2010.pub",
     {"    list paragraph 12 bullet label \"\u2022\" size 12.00", "    list paragraph 13 bullet label \"\u2666\" size 10.00",
      "    list paragraph 17 arabic label \"1\"", "    list paragraph 18 lower-letter label \"a\"",
      "    list paragraph 19 upper-letter label \"A\""}},
    {"../reference/rewopsri+cprogramming/Publication1.pub",
     {"    list paragraph 30 arabic label \"5\" from 5", "    line \"5\\t10  15  20  25\" at 76.16 665.92"}},
    {"../reference/robertsatya+xdctcp/poster.pub",
     {"    list paragraph 1 bullet label \"\u2022\" size 36.00",
      "    line \"\u2022\\tWe have successfully reduced the average delay of short \" at 2334.57 2113.67",
      "    line \"flows by 6.646% over DCTCP with a marginal 0.02% in\u00ad\" at 2362.92 2160.27"}},
    // Publisher 98's page-number fields, kept in its text stream as 2002 keeps them and shown
    // by the text boxes whose chunks name their stories: the number of each field's page.
    {"libmspub-test/8.5/pub98.t2.pub",
     {"  item 7 text chunk:458 by libmspub frame 43.20 729.00 75.60 15.48\nline \"Page 2\"",
      "  item 8 text chunk:543 by libmspub frame 493.20 729.00 75.60 15.48\nline \"Page 3\""}},
    // Publisher 98's "special points of interest", bulleted with Wingdings' small diamond.
    {"libmspub-test/8.5/wizard98.pub",
     {"    list paragraph 2 bullet label \"\U0001F799\"", "    list paragraph 5 bullet label \"\U0001F799\""}},
    // Publisher 98 keeps a text box's place in its story's chain in its chunk: the story whose
    // second column is drawn first starts in the left-hand one.
    {"libmspub-test/8.5/pub98.t2.pub",
     {"  item 5 text chunk:456 by libmspub frame 43.20 593.26 165.60 127.12\nstory 22 box 1\n"
      "line \"This story can fit 75-125 words.\" at 43.20 600.85",
      "    line \"Once you have chosen an image, \" at 223.20 600.85"}},
    // A story run through three columns whose boxes are drawn second, first and third: the
    // file's chain puts its start in the left-hand column, the one drawn second.
    {"poi/SampleNewsletter.pub",
     {"    story 22 box 1", "    line \"This story can fit 75-125 \" at 207.32 635.01", "    story 22 box 2"}},
    // Each font the text names, with the face fontconfig gives under our configuration.
    {"libmspub-test/12.0/REG-TXT1-pub97-to-pub2007-with-pub2007.pub",
     {"text font \"Times New Roman\" drawn with \"Liberation Serif\"",
      "characters not drawn 0"}},
}));

}  // namespace
}  // namespace pubserver
