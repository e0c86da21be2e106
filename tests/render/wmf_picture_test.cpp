// Where a metafile picture lands in its frame.
#include <gtest/gtest.h>

#include <cstdint>

#include "metafile_builder.h"
#include "render/paint/wmf/wmf_picture.h"
#include "picture_images.h"

namespace pubserver {
namespace {

using namespace testing;

// As the server does, before any thread runs (here, before main): every drawing of libwmf in
// these tests is forked from the helper, never from this process and its threads.
bool confine_nothing() { return true; }
const bool helper_started = start_metafile_drawing_helper(confine_nothing);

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

// A metafile on which libwmf's drawing divides by zero (found by fuzzing, made again here by
// hand): a pen created into the slot of a brush just deleted, then polygons. The signal ended
// the whole process; libwmf now draws in a child process of its own, so only the picture is
// lost, and a sound metafile after it still draws.
TEST(MetafileBitmap, AMetafileThatMakesLibwmfDivideByZeroLosesOnlyItsPicture) {
#if defined(__SANITIZE_ADDRESS__)
  // Without the helper, the sanitizer's build draws in this process once Pango's threads run
  // (wmf_picture.cpp).
  if (!helper_started) GTEST_SKIP() << "libwmf draws in this process under AddressSanitizer";
#endif
  const Record pen{0x02fa, {0, 1, 0, 0, 0, 0x22}};
  const Record white_brush{0x02fc, {0, 0xffff, 0x00ff, 0}};
  const Record delete_brush{0x01f0, {1}};
  const Record polygons{0x0538, {2, 4, 3, 100, 100, 2000, 100, 2000, 2000, 100, 2000, 300, 300, 600, 300, 450, 900}};
  const auto hostile = metafile({pen, white_brush, delete_brush, pen, polygons}, false, 100, 4);
  (void)drawn_as_bitmap(hostile);

  const auto sound = metafile({window_origin(0, 0), window_extent(1000, 1000), null_pen(), select(0),
                               brush(rgb(255, 0, 0)), select(1), rectangle(250, 250, 750, 750)},
                              true, 1000, 8);
  const Area square = area_of(drawn_as_bitmap(sound), red);
  EXPECT_NEAR(square.left, frame_width / 4, 1);
  EXPECT_NEAR(square.right, frame_width * 3 / 4, 1);
}

// libwmf sizes its record buffer from the header's largest record before it reads any: a
// header that claims a record larger than the file (fuzzing found one asking for 2.9 GB) is
// refused before libwmf sees it, and the same metafile with a true header draws.
TEST(MetafileBitmap, AHeaderClaimingARecordLargerThanTheFileIsRefused) {
  auto wmf = metafile({window_origin(0, 0), window_extent(1000, 1000), null_pen(), select(0), brush(rgb(255, 0, 0)),
                       select(1), rectangle(250, 250, 750, 750)},
                      false, 1000, 8);
  EXPECT_GT(area_of(drawn_as_bitmap(wmf), red).right, 0) << "the true header draws";
  // The largest record's size in words, at byte 12 of the header.
  for (std::size_t i = 12; i < 16; ++i) wmf[i] = 0x57;
  EXPECT_EQ(decode_wmf(wmf.data(), wmf.size(), 64, 48), nullptr);
  EXPECT_FALSE(wmf_device_bounds(wmf.data(), wmf.size(), 64, 48));
}

}  // namespace
}  // namespace pubserver
