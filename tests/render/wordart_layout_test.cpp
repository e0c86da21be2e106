// WordArt's letters as layout/ makes them: stretched over the frame, turned with it.
#include "render/layout/wordart_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "render/layout/text_layout.h"

namespace pubserver {
namespace {

// Around every point of the path, control points included.
Box bounds(const Path& path) {
  double left = std::numeric_limits<double>::max(), top = left;
  double right = std::numeric_limits<double>::lowest(), bottom = right;
  for (const PathSegment& segment : path) {
    const int points = segment.kind == PathSegment::Kind::curve_to ? 3
                       : segment.kind == PathSegment::Kind::close  ? 0
                                                                   : 1;
    for (int i = 0; i < points; ++i) {
      left = std::min(left, segment.points[2 * i]);
      right = std::max(right, segment.points[2 * i]);
      top = std::min(top, segment.points[2 * i + 1]);
      bottom = std::max(bottom, segment.points[2 * i + 1]);
    }
  }
  return Box{left, top, right - left, bottom - top};
}

TEST(WordArtLayout, TheLettersFillTheFrameTurnedWithIt) {
  const ContextPtr context = make_text_context();
  struct Case {
    double rotation_degrees;
    Box expected;  // around the letters
  };
  // A frame of 200 by 80 about (200, 90).
  const Case cases[] = {
      {0, {100, 50, 200, 80}},
      {90, {160, -10, 80, 200}},
  };
  for (const Case& c : cases) {
    WordArt art;
    art.text = "Wave";
    art.frame = {100, 50, 200, 80};
    art.rotation_degrees = c.rotation_degrees;
    art.fill = Rgb{1, 0, 0};
    const std::optional<Path> letters = wordart_letters(context.get(), art);
    ASSERT_TRUE(letters && !letters->empty()) << c.rotation_degrees;
    const Box drawn = bounds(*letters);
    // The ink Pango measures, and so stretches, is the letters' outline to within a point.
    EXPECT_NEAR(drawn.x, c.expected.x, 1) << c.rotation_degrees;
    EXPECT_NEAR(drawn.y, c.expected.y, 1) << c.rotation_degrees;
    EXPECT_NEAR(drawn.width, c.expected.width, 2) << c.rotation_degrees;
    EXPECT_NEAR(drawn.height, c.expected.height, 2) << c.rotation_degrees;
  }
}

TEST(WordArtLayout, TextWithoutInkHasNoLetters) {
  const ContextPtr context = make_text_context();
  for (const char* text : {"", "   "}) {
    WordArt art;
    art.text = text;
    art.frame = {0, 0, 100, 50};
    EXPECT_FALSE(wordart_letters(context.get(), art)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace pubserver
