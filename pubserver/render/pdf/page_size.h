#pragma once
// The page sizes a PDF may have.

namespace pubserver {

// US Letter, for a document that states no page size.
inline constexpr double letter_width = 612;
inline constexpr double letter_height = 792;
// PDF viewers accept pages from 3 to 14,400 points a side.
inline constexpr double min_page_points = 3;
inline constexpr double max_page_points = 14400;

}  // namespace pubserver
