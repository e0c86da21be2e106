// Where a metafile picture lands in its frame.
#include <gtest/gtest.h>

#include <cstdint>

#include "metafile_builder.h"
#include "picture_images.h"

namespace pubserver {
namespace {

using namespace testing;

TEST(MetafilePlacement, PlaceableMetafilesFillTheFrameTheirHeaderStates) {
  // A square over the middle half of a placeable header's frame covers the middle half of
  // the picture's frame, drawn either way, whatever scale the header states.
  for (const uint16_t units_per_inch : {100, 576, 1440}) {
    const auto wmf = metafile({window_origin(0, 0), window_extent(1000, 1000), null_pen(), select(0),
                               brush(rgb(255, 0, 0)), select(1), rectangle(250, 250, 750, 750)},
                              true, 1000, 8, units_per_inch);
    for (const Image& image : {drawn(wmf), drawn_as_bitmap(wmf)}) {
      const Area square = area_of(image, red);
      EXPECT_NEAR(square.left, frame_width / 4, 1) << units_per_inch;
      EXPECT_NEAR(square.right, frame_width * 3 / 4, 1) << units_per_inch;
      EXPECT_NEAR(square.top, frame_height / 4, 1) << units_per_inch;
      EXPECT_NEAR(square.bottom, frame_height * 3 / 4, 1) << units_per_inch;
    }
  }
}

}  // namespace
}  // namespace pubserver
