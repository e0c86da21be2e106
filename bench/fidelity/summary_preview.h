#pragma once
// The page-1 preview that Publisher stores when it saves a file: property 17 (the thumbnail)
// of the "\005SummaryInformation" property set, a Windows clipboard value in the
// CF_METAFILEPICT format, that is a mapping mode, the picture's extent in HIMETRIC (0.01 mm)
// and a Windows metafile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fidelity {

struct SummaryPreview {
  int mapping_mode = 0;
  int width_himetric = 0;   // may be 0 or negative: then the metafile's own extent counts
  int height_himetric = 0;
  std::vector<unsigned char> metafile;  // a standard (not placeable) Windows metafile
};

// Reads the preview from the bytes of a whole OLE2 file. Nothing when the file has no
// summary information, no thumbnail, a thumbnail in another clipboard format, or one whose
// sizes do not fit in the stream.
std::optional<SummaryPreview> read_summary_preview(const std::vector<unsigned char>& file);

// Pure decoding of the property-set stream itself, for files already opened.
std::optional<SummaryPreview> preview_from_property_set(const unsigned char* data, std::size_t size);

}  // namespace fidelity
