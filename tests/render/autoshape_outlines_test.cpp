// Publisher's outlines of the autoshapes libmspub draws otherwise: round corners of a sixth of
// the shorter side, whichever side that is, and nothing for the shapes libmspub draws right.
#include <gtest/gtest.h>

#include <optional>

#include "render/libmspub/autoshape_outlines.h"

namespace pubserver {
namespace {

TEST(AutoshapeOutlines, AnAlternateProcessBoxHasCornersOfASixthOfItsShorterSide) {
  struct Case {
    const char* name;
    Box frame;
    double radius;
  };
  const Case cases[] = {
      {"wide", {10, 20, 576, 72}, 12},
      {"tall", {10, 20, 60, 300}, 10},
      {"square", {0, 0, 36, 36}, 6},
  };
  for (const Case& c : cases) {
    const std::optional<Path> outline = publisher_outline(176, c.frame);
    ASSERT_TRUE(outline) << c.name;
    ASSERT_EQ(outline->size(), 10u) << c.name;
    // It starts where the top left corner's arc ends, and that arc ends a radius down the
    // left side.
    EXPECT_NEAR((*outline)[0].points[0], c.frame.x + c.radius, 1e-9) << c.name;
    EXPECT_NEAR((*outline)[0].points[1], c.frame.y, 1e-9) << c.name;
    EXPECT_NEAR((*outline)[7].points[1], c.frame.y + c.radius, 1e-9) << c.name;
    EXPECT_EQ(outline->back().kind, PathSegment::Kind::close) << c.name;
  }
}

TEST(AutoshapeOutlines, OtherShapesAndEmptyFramesAreLeftToLibmspub) {
  EXPECT_FALSE(publisher_outline(1, {0, 0, 100, 50}));
  EXPECT_FALSE(publisher_outline(175, {0, 0, 100, 50}));
  EXPECT_FALSE(publisher_outline(176, {0, 0, 0, 50}));
  EXPECT_FALSE(publisher_outline(176, {0, 0, 100, -5}));
}

}  // namespace
}  // namespace pubserver
