/*
 * Makes a wrapped stream answer for its property-set streams as if they were absent, with false
 * from the existence test and null from both lookups, while requests for other names pass through.
 */
#include "property_stream_filter.h"

#include <string_view>

namespace pubserver {

bool is_property_stream_name(const char* name) {
  // OLE2 property sets are named with a leading 0x05; some listings drop that byte.
  if (!name) return false;
  if (name[0] == '\005') return true;
  const std::string_view view(name);
  return view == "SummaryInformation" || view == "DocumentSummaryInformation";
}

bool PropertyStreamFilter::existsSubStream(const char* name) {
  return !is_property_stream_name(name) && inner_.existsSubStream(name);
}

librevenge::RVNGInputStream* PropertyStreamFilter::getSubStreamByName(const char* name) {
  return is_property_stream_name(name) ? nullptr : inner_.getSubStreamByName(name);
}

// Count and names stay unfiltered, so an id means the same here as in the wrapped stream.
librevenge::RVNGInputStream* PropertyStreamFilter::getSubStreamById(unsigned id) {
  return is_property_stream_name(inner_.subStreamName(id)) ? nullptr : inner_.getSubStreamById(id);
}

}  // namespace pubserver
