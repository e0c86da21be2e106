// The assembly of libmspub's pages, step by step, on the model's facts: items built here as
// the translator hands them over, and what our readers read given beside them.
#include "render/libmspub/page_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/libmspub/list_numbering.h"

namespace pubserver {
namespace {

// A page 200 points by 100: our readers measure frames from its centre, (100, 50).
const Box page_box{0, 0, 200, 100};

// A shape of libmspub's, on `frame` measured from the page's corner.
Item drawn_shape(const Box& frame, bool filled = true, bool stroked = false) {
  Item item;
  item.frame = frame;
  StyledPath drawing;
  // The path is the frame's diagonal: a corner and the one opposite it span the same extent as
  // `frame`, so the item's frame and its drawing agree.
  drawing.path = {PathSegment{PathSegment::Kind::move_to, {frame.x, frame.y}},
                  PathSegment{PathSegment::Kind::line_to, {frame.right(), frame.bottom()}}};
  drawing.closed = true;
  drawing.style.fill = filled ? GraphicStyle::Fill::solid : GraphicStyle::Fill::none;
  drawing.style.stroke = stroked;
  item.drawing = drawing;
  return item;
}

Item drawn_line(const Box& extent) {
  Item item = drawn_shape(extent, false, true);
  // Left open, the diagonal is the line itself: an extent of {0, 0.5, 100, 0} runs from (0, 0.5)
  // to (100, 0.5). The std::get holds because drawn_shape stores a StyledPath.
  std::get<StyledPath>(item.drawing).closed = false;
  return item;
}

// A shape our readers read, on `frame` measured from the page's centre.
TopLevelShape read_shape(uint32_t id, const Box& frame) {
  // Adding the page's centre to a frame given here yields the drawn one: {-100, -50, 100, 50} lies
  // at {0, 0, 100, 50} on the page. A test sets whatever else its shape needs.
  TopLevelShape shape;
  shape.shape = id;
  shape.frame = frame;
  return shape;
}

// The key under which each test files what was read for its page, and the identity named_page
// gives that page. The two must agree, or the page finds none of its shapes.
constexpr uint32_t page_chunk = 7;

// Boxes are compared as text, so a failure prints its numbers. std::to_string keeps six decimals;
// a smaller difference does not show.
std::string text_of(const Box& box) {
  return std::to_string(box.x) + " " + std::to_string(box.y) + " " + std::to_string(box.width) + " " +
         std::to_string(box.height);
}

// An absent frame becomes a word no box can give, so comparing it with a box fails the expectation
// instead of reading an empty optional.
std::string text_of(const std::optional<Box>& box) { return box ? text_of(*box) : "none"; }

PageInAssembly named_page() {
  PageInAssembly page;
  page.page = page_box;
  page.identity = Identity::chunk(page_chunk);
  return page;
}

// Adds one object of libmspub's to the page and names it, as the assembly does for each.
void hand_over(PageInAssembly& page, std::vector<Item> items, const ReadBeside& read) {
  // Taken before the items are added, so that name_object can tell this object's items from those
  // of earlier ones. It may also remove items, so a test counts page.items afterwards. Calls must
  // follow drawing order, since the shapes already named decide which may come next.
  const std::size_t first = page.items.size();
  for (Item& item : items) page.items.push_back(std::move(item));
  name_object(page, first, read);
}

std::vector<Identity> identities(const PageInAssembly& page) {
  std::vector<Identity> out;
  for (const Item& item : page.items) out.push_back(item.identity);
  return out;
}

TEST(ObjectNaming, EachObjectTakesTheNextShapeWhoseFrameItFills) {
  ReadBeside read;
  // Shape 1 on the page's top left quarter, 2 on its top right, 3 on its bottom left.
  read.shape_order[page_chunk] = {read_shape(1, {-100, -50, 100, 50}), read_shape(2, {0, -50, 100, 50}),
                                  read_shape(3, {-100, 0, 100, 50})};
  // The search only moves forward. The first object, at {100, 0}, is {0, -50} from the centre and
  // so shape 2, which gives up shape 1 for good. The second is off by half a point in place and by
  // up to one in size, and still counts as the same frame.
  PageInAssembly page = named_page();
  hand_over(page, {drawn_shape({100, 0, 100, 50})}, read);     // shape 2's frame: shape 1 is passed by
  hand_over(page, {drawn_shape({100.5, 0, 99, 50.5})}, read);  // shape 2 again: its second part
  hand_over(page, {drawn_shape({0, 0, 100, 50})}, read);       // shape 1's, passed by: nothing fits
  hand_over(page, {drawn_shape({0, 50, 100, 50})}, read);      // shape 3's
  hand_over(page, {drawn_shape({10, 10, 20, 20})}, read);      // no shape's
  EXPECT_EQ(identities(page), (std::vector<Identity>{Identity::shape(2), Identity::shape(2), Identity{},
                                                     Identity::shape(3), Identity{}}));
}

TEST(ObjectNaming, ALineAlongASideAndATurnedShapeAreTheirShapes) {
  ReadBeside read;
  // On the page this frame is {80, 10, 40, 80}. A quarter turn about (100, 50) swaps its sides: x
  // is 100 - 80 / 2 = 60 and y is 50 - 40 / 2 = 30, the {60, 30, 80, 40} handed over below.
  // Compared without its turn, the shape would not fit.
  TopLevelShape turned = read_shape(2, {-20, -40, 40, 80});  // 40 by 80 about (100, 50)...
  turned.rotation_degrees = 90;                              // ...drawn 80 by 40
  read.shape_order[page_chunk] = {read_shape(1, {-100, -50, 100, 50}), turned};
  PageInAssembly page = named_page();
  // One side of shape 1, stroked inside its frame.
  hand_over(page, {drawn_line({0, 0.5, 100, 0})}, read);
  hand_over(page, {drawn_shape({60, 30, 80, 40})}, read);
  EXPECT_EQ(identities(page), (std::vector<Identity>{Identity::shape(1), Identity::shape(2)}));
}

TEST(ObjectNaming, APageFillingObjectIsABackgroundOnlyBeforeThePagesShapes) {
  ReadBeside read;
  read.backgrounds[page_chunk] = {read_shape(50, {-100, -50, 200, 100})};
  // The background and both shapes have the same frame, so only the order of the objects can tell
  // them apart: background 50 first, then shapes 1 and 2 in turn.
  read.shape_order[page_chunk] = {read_shape(1, {-100, -50, 200, 100}), read_shape(2, {-100, -50, 200, 100})};
  PageInAssembly page = named_page();
  hand_over(page, {drawn_shape(page_box)}, read);
  hand_over(page, {drawn_shape(page_box)}, read);
  // Once a shape of the page is named, the next background is no longer looked for.
  read.backgrounds[page_chunk].push_back(read_shape(51, {-100, -50, 200, 100}));
  hand_over(page, {drawn_shape(page_box)}, read);
  // Background 51 would fit the third object just as well, but shape 1 has been named by then, so
  // the object goes to shape 2.
  EXPECT_EQ(identities(page), (std::vector<Identity>{Identity::shape(50), Identity::shape(1), Identity::shape(2)}));
}

TEST(ObjectNaming, AGroupsPartsAreNamedByItsMembers) {
  ReadBeside read;
  TopLevelShape group = read_shape(10, {-100, -50, 200, 50});
  // The members meet at x = 100 on the page. The third part, from 90 to 110, straddles that edge
  // and fits neither, so it falls back on the group's own id, 10.
  group.members = {read_shape(11, {-100, -50, 100, 50}), read_shape(12, {0, -50, 100, 50})};
  group.description = "two boxes";
  read.shape_order[page_chunk] = {group};
  PageInAssembly page = named_page();
  // One object of two parts, each on a member's frame, and one on neither.
  hand_over(page, {drawn_shape({0, 0, 100, 50}), drawn_shape({100, 0, 100, 50}), drawn_shape({90, 10, 20, 20})}, read);
  EXPECT_EQ(identities(page), (std::vector<Identity>{Identity::shape(11), Identity::shape(12), Identity::shape(10)}));
  // The description belongs to the group, yet it reaches the first part even though that part is
  // named after member 11.
  EXPECT_EQ(page.items[0].alternative_text, "two boxes");
}

TEST(ObjectNaming, AnUnnamedPageNamesNothing) {
  ReadBeside read;
  read.shape_order[page_chunk] = {read_shape(1, {-100, -50, 100, 50})};
  PageInAssembly page = named_page();
  // Shapes are looked up by the page's chunk. Without one, the object stays unnamed although its
  // frame is exactly shape 1's.
  page.identity = {};
  hand_over(page, {drawn_shape({0, 0, 100, 50})}, read);
  EXPECT_EQ(page.items[0].identity, Identity{});
}

TEST(ObjectMending, WordArtsFrameIsLeftToTheWordArtReadForIt) {
  ReadBeside read;
  TopLevelShape art = read_shape(1, {-100, -50, 100, 50});
  art.wordart = true;
  read.shape_order[page_chunk] = {read_shape(2, {0, 0, 100, 50}), art};
  PageInAssembly page = named_page();
  hand_over(page, {drawn_shape({100, 50, 100, 50})}, read);
  // Both parts lie on the WordArt's frame, so the whole object is dropped, outline and fill alike.
  // Nothing takes its place here: place_wordart adds the WordArt in a step of its own.
  hand_over(page, {drawn_shape({0, 0, 100, 50}, false, true), drawn_shape({0, 0, 100, 50})}, read);
  ASSERT_EQ(page.items.size(), 1u);
  EXPECT_EQ(page.items[0].identity, Identity::shape(2));
}

TEST(ObjectMending, TheBlackLineByDefaultTakesThePlaceOfLibmspubsStrokes) {
  ReadBeside read;
  TopLevelShape shape = read_shape(1, {-100, -50, 100, 50});
  shape.black_line_by_default = 2.0;
  read.shape_order[page_chunk] = {shape};
  PageInAssembly page = named_page();
  // Its fill with a stroke drawn in the same layer, then a side stroked as a part of its own.
  hand_over(page, {drawn_shape({0, 0, 100, 50}), drawn_shape({0, 0, 100, 50}, false, true)}, read);
  hand_over(page, {drawn_line({0, 1, 100, 0})}, read);
  // Three items went in and one is left: the fill, now carrying the default line itself. The
  // stroke from the same object and the side handed over later are both gone, so the outline is
  // not drawn twice.
  ASSERT_EQ(page.items.size(), 1u);
  const auto& style = std::get<StyledPath>(page.items[0].drawing).style;
  EXPECT_TRUE(style.stroke);
  EXPECT_EQ(style.stroke_colour, (Rgb{0, 0, 0}));
  EXPECT_DOUBLE_EQ(style.stroke_width, 2.0);
}

TEST(ObjectMending, AListsLabelMovesTheObjectsSetInItsParagraphOnWithIt) {
  ReadBeside read;
  read.shape_order[page_chunk] = {read_shape(1, {-50, -25, 100, 50})};
  // The story "Tea <object>pot", bulleted, and the object's text "cup".
  ListItem bullet;
  bullet.bullet = "*";
  // The lists and the inline objects are both filed under 1, the id of the shape that the box's
  // frame matches, so the box must be named before either can be found. Index 8 is the story's
  // closing \r.
  read.lists[1] = StoryLists{u"Tea \ufffcpot\r", {{0, 8, bullet}}};
  InlineObject object;
  object.text = "cup";
  object.width = 20;
  object.height = 10;
  read.inline_objects[1] = {object};
  Item box = drawn_shape({50, 25, 100, 50});
  TextBox text;
  text.box = {50, 25, 100, 50};
  text.flow.append(SpanStyle{}, "Tea pot");
  // The flow's text has no placeholder character, so this position, just after "Tea ", is all that
  // says where the object stands. The label "*\t" is two characters long and must move it from 4
  // to 6; left at 4, "cup" would give "*\tTecupa pot".
  text.object_places = {{0, 4}};
  box.drawing = text;
  PageInAssembly page = named_page();
  hand_over(page, {box}, read);
  ASSERT_EQ(page.items.size(), 1u);
  EXPECT_EQ(page.items[0].identity, Identity::shape(1));
  // The runs are joined because the label and the object's text may stand in runs of their own;
  // only the text in sequence matters here.
  std::string shown;
  for (const TextRun& run : std::get<TextBox>(page.items[0].drawing).flow.paragraphs[0].runs) shown += run.text;
  EXPECT_EQ(shown, "*\tTea cuppot");
}

TEST(ObjectMending, AShapeWithoutAFillOfItsOwnIsWhiteAndAPictureTakesItsCrop) {
  ReadBeside read;
  TopLevelShape white = read_shape(1, {-100, -50, 100, 50});
  white.filled_white_by_default = true;
  TopLevelShape cropped = read_shape(2, {0, -50, 100, 50});
  cropped.crop = PictureCrop{0.1, 0.2, 0.3, 0.4};
  read.shape_order[page_chunk] = {white, cropped};
  PageInAssembly page = named_page();
  // Handed over with a stroke and no fill, so the solid white expected below can only come from
  // the shape's default.
  hand_over(page, {drawn_shape({0, 0, 100, 50}, false, true)}, read);
  Item picture;
  picture.frame = Box{100, 0, 100, 50};
  picture.drawing = FramedImage{Picture{}, Box{100, 0, 100, 50}};
  hand_over(page, {picture}, read);
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(std::get<StyledPath>(page.items[0].drawing).style.fill, GraphicStyle::Fill::solid);
  EXPECT_EQ(std::get<StyledPath>(page.items[0].drawing).style.fill_colour, (Rgb{1, 1, 1}));
  EXPECT_EQ(std::get<FramedImage>(page.items[1].drawing).picture.crop, (PictureCrop{0.1, 0.2, 0.3, 0.4}));
}

TEST(Placing, WordArtGoesBeforeTheFirstItemOfAShapeAfterIt) {
  ReadBeside read;
  read.shape_order[page_chunk] = {read_shape(1, {-100, -50, 50, 50}), read_shape(2, {-50, -50, 50, 50}),
                                  read_shape(3, {0, -50, 50, 50})};
  WordArt between;
  between.shape = 2;
  between.text = "between";
  between.frame = {-50, -50, 50, 50};
  // Shape 99 is missing from the page's shape order, so nothing says what it should stand behind,
  // and it goes last, in front of everything.
  WordArt unordered;
  unordered.shape = 99;
  unordered.text = "front";
  read.wordart[page_chunk] = {between, unordered};
  PageInAssembly page = named_page();
  // Placing works on items already named, so the identities are set by hand. No item belongs to
  // shape 2, so its WordArt must find its place from the order 1, 2, 3: before the item of shape
  // 3.
  page.items = {drawn_shape({0, 0, 50, 50}), drawn_shape({100, 0, 50, 50})};
  page.items[0].identity = Identity::shape(1);
  page.items[1].identity = Identity::shape(3);
  place_wordart(page, read);
  ASSERT_EQ(page.items.size(), 4u);
  EXPECT_EQ(std::get<WordArt>(page.items[1].drawing).text, "between");
  EXPECT_EQ(page.items[1].identity, Identity::shape(2));
  // Its frame is read from the page's centre and placed, as every item's, from its corner.
  EXPECT_EQ(text_of(page.items[1].frame), text_of(Box{50, 0, 50, 50}));
  // The frame is held twice, by the item and by the WordArt inside it, and both must be moved from
  // the centre to the corner.
  EXPECT_EQ(text_of(std::get<WordArt>(page.items[1].drawing).frame), text_of(Box{50, 0, 50, 50}));
  EXPECT_EQ(std::get<WordArt>(page.items[3].drawing).text, "front");
}

TEST(Placing, TablesReadHereGoBehindOrBeforeTheFirstObjectAfterThem) {
  ReadBeside read;
  // Shapes are named by chunk here, as the tables are, so the items' identities below must be
  // chunks too or the shape order would not match them.
  read.name_kind = Identity::Kind::chunk;
  TopLevelShape early = read_shape(20, {-100, -50, 50, 50});
  early.order = 2;
  TopLevelShape late = read_shape(21, {0, -50, 50, 50});
  late.order = 8;
  read.shape_order[page_chunk] = {early, late};
  TableOnPage behind;
  behind.chunk = 30;
  behind.page = page_chunk;
  behind.behind = true;
  behind.table.box = {-10, -10, 20, 20};
  TableOnPage middle = behind;
  middle.chunk = 31;
  middle.behind = false;
  // Order 5 falls between the objects' 2 and 8, so this table lands between them. The one behind
  // goes first without needing an order.
  middle.order = 5;
  // It differs from the middle table only in chunk and page, so the page alone keeps it out.
  TableOnPage elsewhere = middle;
  elsewhere.chunk = 32;
  elsewhere.page = page_chunk + 1;
  read.objects.set_tables({behind, middle, elsewhere});
  PageInAssembly page = named_page();
  page.items = {drawn_shape({0, 0, 50, 50}), drawn_shape({100, 0, 50, 50})};
  page.items[0].identity = Identity::chunk(20);
  page.items[1].identity = Identity::chunk(21);
  place_objects_read(page, read);
  EXPECT_EQ(identities(page), (std::vector<Identity>{Identity::chunk(30), Identity::chunk(20), Identity::chunk(31),
                                                     Identity::chunk(21)}));
  // Their boxes are measured from the page's centre.
  EXPECT_EQ(text_of(page.items[0].frame), text_of(Box{90, 40, 20, 20}));

  PageInAssembly unnamed = named_page();
  unnamed.identity = {};
  place_objects_read(unnamed, read);
  EXPECT_TRUE(unnamed.items.empty());
}

TEST(Placing, LinksLieOverTheirFramesOnThePage) {
  ReadBeside read;
  read.links[page_chunk] = {ShapeLink{4, 4, {-10, -20, 30, 40}, "https://example.org/"}};
  // The page has no items: a link's area comes from its own frame, here (-10 + 100, -20 + 50) =
  // (90, 30).
  const std::vector<Link> links = page_links(named_page(), read);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].identity, Identity::shape(4));
  EXPECT_EQ(text_of(links[0].area), text_of(Box{90, 30, 30, 40}));
  EXPECT_EQ(links[0].uri, "https://example.org/");
}

TEST(PageNames, EachPageForeseenNamesOnePageOnce) {
  PageNaming naming;
  const PagesHandedOver names = {4, 5, 4};
  EXPECT_EQ(name_next_page(naming, names), Identity::chunk(4));
  EXPECT_EQ(name_next_page(naming, names), Identity::chunk(5));
  EXPECT_EQ(name_next_page(naming, names), Identity{});  // 4 is named already
  EXPECT_EQ(name_next_page(naming, names), Identity{});  // beyond those foreseen
  // Pages that got no name are counted too. The count picks the next name, so skipping the
  // repeated 4 would shift the names of the pages after it.
  EXPECT_EQ(naming.handed_over, 4u);
}

TEST(DocumentAssembly, PagesOfOurOwnFollowOnlyThePagesForeseen) {
  ReadBeside read;
  read.page_names = {1, 2};
  read.pages_of_our_own = {3};
  for (const std::size_t handed_over : {1, 2, 3}) {
    RawDocument raw;
    raw.last_page = page_box;
    raw.pages.resize(handed_over, RawPage{page_box, false, {}});
    const Document document = assemble_document(std::move(raw), read);
    // Two pages are foreseen, so only a count of exactly two lets page 3 follow. One too few or
    // one too many leaves it out.
    const bool ours_written = handed_over == 2;
    ASSERT_EQ(document.pages.size(), handed_over + (ours_written ? 1 : 0)) << handed_over;
    EXPECT_EQ(document.pages.back().role, ours_written ? Page::Role::read_here : Page::Role::page) << handed_over;
  }
}

TEST(DocumentAssembly, ALayerThePageEndedInsideNamesNothingAndABlankBackgroundIsLeftOut) {
  ReadBeside read;
  read.page_names = {1, 2};
  read.leave_out_when_blank = 1;
  read.page_order = {2, 1};
  // This shape's frame fits the object on page 2 exactly, so only the object's false flag keeps it
  // unnamed.
  read.shape_order[2] = {read_shape(9, {-100, -50, 100, 50})};
  RawDocument raw;
  raw.pages = {RawPage{page_box, false, {}},
               RawPage{page_box, false, {RawObject{{drawn_shape({0, 0, 100, 50})}, false}}}};
  const Document document = assemble_document(std::move(raw), read);
  ASSERT_EQ(document.pages.size(), 2u);
  EXPECT_EQ(document.pages[0].identity, Identity::chunk(2));
  ASSERT_EQ(document.pages[0].items.size(), 1u);
  EXPECT_EQ(document.pages[0].items[0].identity, Identity{});
  // Page 1 was handed over first but comes second by the page order. Being blank, it stays in the
  // document with `written` false rather than being removed, so the count of pages is still two.
  EXPECT_EQ(document.pages[1].role, Page::Role::background);
  EXPECT_FALSE(document.pages[1].written);
}

TEST(DocumentAssembly, ThePropertySetStandsBeforeLibmspubsMetadata) {
  SummaryInformation properties;
  properties.title = "Caf\u00e9";
  // An author of spaces alone counts as none, so libmspub's "Ann" stands. The subject, not set
  // here, comes from libmspub as well.
  properties.author = "   ";
  const auto metadata = document_metadata(properties, {{"title", "Caf"}, {"author", "Ann"}, {"subject", "Menu"}});
  EXPECT_EQ(metadata,
            (std::map<std::string, std::string>{{"title", "Caf\u00e9"}, {"author", "Ann"}, {"subject", "Menu"}}));
  EXPECT_EQ(document_metadata(std::nullopt, {{"title", "Caf"}}).at("title"), "Caf");
}

TEST(ListNumbering, NumbersInTheirFormats) {
  struct Case {
    int number;
    const char* format;
    const char* label;
  };
  // 28 settles how letters go on after z: it is 26 + 2, hence "AB", where repeating the letter
  // would give "BB". Zero is raised to "a" in letters, but Roman numerals have no zero and here
  // stop before 4000, so those two are written in digits.
  const Case cases[] = {
      {3, "1", "3"}, {1, "a", "a"},  {26, "a", "z"},         {27, "a", "aa"},     {28, "A", "AB"},
      {0, "a", "a"}, {4, "i", "iv"}, {1994, "I", "MCMXCIV"}, {4000, "i", "4000"}, {0, "I", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(list_label(c.number, c.format), c.label) << c.number << " " << c.format;
}

TEST(ListNumbering, AnOrderedLevelCountsOnBetweenItsPrefixAndSuffix) {
  librevenge::RVNGPropertyList ordered;
  ordered.insert("style:num-format", "i");
  ordered.insert("style:num-prefix", "(");
  ordered.insert("style:num-suffix", ")");
  ordered.insert("text:start-value", 3);
  // The level keeps its own count and each label advances it, so one level must serve the whole
  // list. The first label uses the start value itself, and the space after the suffix is part of
  // the label.
  ListLevel level = ordered_list_level(ordered);
  EXPECT_EQ(next_list_label(level), "(iii) ");
  EXPECT_EQ(next_list_label(level), "(iv) ");
  ListLevel bullets = unordered_list_level({});
  EXPECT_EQ(next_list_label(bullets), "\u2022 ");
  EXPECT_EQ(next_list_label(bullets), "\u2022 ");
}

}  // namespace
}  // namespace pubserver
