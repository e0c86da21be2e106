#pragma once
// Lays out a text flow with Pango at a given width and puts its lines in a box.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "render/document/box.h"
#include "render/document/text_flow.h"

namespace pubserver {

// Publisher's size for text that states none.
inline constexpr double default_font_points = 10.0;

// The size a run's letters are set at, in points.
double font_points(const SpanStyle& style);

struct GObjectRelease {
  void operator()(void* object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectRelease>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectRelease>;

// A Pango context that measures in points, without hinting or rounding, so that the
// measured layout is the one the PDF shows at any zoom; with the system's fonts, or with
// `fonts` when given.
ContextPtr make_text_context(PangoFontMap* fonts = nullptr);

// Text effects Pango has no attribute for (outlines, shadows, relief, dotted and dashed
// underlines), over a range of bytes of a layout's text.
struct TextEffect {
  size_t start = 0;
  size_t end = 0;
  SpanStyle style;
};

struct PlacedParagraph {
  LayoutPtr layout;
  // The same lines unjustified, kept only for a justified paragraph with a line that holds a
  // single word: Pango spreads such a line letter by letter, Publisher leaves it unstretched.
  LayoutPtr unjustified;
  std::vector<TextEffect> effects;
  double x = 0;  // from the box's left edge
  double y = 0;  // from the box's top edge
  // Where the layout's text begins in the flow.
  size_t paragraph = 0;
  size_t byte = 0;
  // A line placed beside something it must keep clear of: the layout holds the rest of the
  // paragraph at this line's width, and only its first line is this one.
  bool first_line_only = false;
  // How far below the layout's baselines Publisher sets them, in points (a face's line gap
  // stands above its letters there).
  double baseline_drop = 0;
  // Where the layout's text holds a soft hyphen of its own, added to break a word (bytes of
  // the layout's text, ascending): not in the flow.
  std::vector<size_t> soft_hyphens;
  bool list_item = false;  // the paragraph is an item of a list
  // The flow's links over the layout's text, in bytes of that text.
  struct Link {
    size_t start = 0;
    size_t end = 0;
    std::string uri;
  };
  std::vector<Link> links;
};

struct LaidOutText {
  std::vector<PlacedParagraph> paragraphs;
  double height = 0;
};

// A paragraph with the soft hyphens added where Publisher breaks its words: one where a word
// carried whole to the next line would leave more than the hyphenation zone (a quarter inch)
// empty at the end of the line before, and a part of it fits there. `soft_hyphens`: where
// each added one lies in the paragraph's text, ascending.
struct HyphenatedParagraph {
  Paragraph paragraph;
  std::vector<size_t> soft_hyphens;
  // `paragraph` laid out unjustified at the width given, where hyphenating laid it out last:
  // a paragraph that is not justified need not be laid out again.
  LayoutPtr unjustified;
};
// `laid_out`, when given, is the paragraph laid out at that width already; `budget`, when
// given, the bytes of text it may still lay out, less what it lays out now.
HyphenatedParagraph hyphenate(PangoContext* context, const Paragraph& paragraph, double width, double indent,
                              PangoLayout* laid_out = nullptr, size_t* budget = nullptr);

// `keep_clear` holds rectangles, in the same coordinates as the result, that no line may
// touch: the lines beside them are shortened to the widest free stretch, or moved below.
LaidOutText lay_out_text(PangoContext* context, const TextFlow& flow, double width,
                         const std::vector<Box>& keep_clear = {});

// A line of a laid out text where it is drawn: `line` belongs to one of the text's layouts
// (the unjustified copy, for a justified line of one word that Pango would spread letter by
// letter), its logical box starting at `left`, on `baseline`.
struct PositionedLine {
  PangoLayoutLine* line = nullptr;
  size_t paragraph = 0;  // of the text's paragraphs, the one the line is of (its effects)
  double left = 0;
  double baseline = 0;
  // Of a text box set in several columns, the column the line stands in, from 0.
  std::optional<int> column;
};

// A laid out text put in place: the lines it shows, in order, and where in the flow the
// overflow begins (nothing when every line shows). The lines point into `text`'s layouts.
struct PositionedText {
  LaidOutText text;
  std::vector<PositionedLine> lines;
  std::optional<TextPosition> overflow;
};

// Puts the lines at (x, y). A line that ends more than a third of its height below `bottom`
// is overflow: Publisher keeps it out of sight, and so do we, with every line after it.
PositionedText position_text(LaidOutText text, double x, double y,
                             double bottom = std::numeric_limits<double>::infinity());

}  // namespace pubserver
