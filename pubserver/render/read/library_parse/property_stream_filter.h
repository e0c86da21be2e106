#pragma once
// An OLE2 input stream that hides the "\005..." property-set streams (SummaryInformation,
// DocumentSummaryInformation). libmspub 0.1.4 throws on the DocumentSummaryInformation of
// some Publisher 2002+ files and then gives up the whole document; the drawing never needs
// those streams, so a second parse without them reads such files whole.

#include "render/read/ole/forwarding_stream.h"

namespace pubserver {

bool is_property_stream_name(const char* name);

class PropertyStreamFilter final : public ForwardingStream {
 public:
  using ForwardingStream::ForwardingStream;

  bool existsSubStream(const char* name) override;
  librevenge::RVNGInputStream* getSubStreamByName(const char* name) override;
  librevenge::RVNGInputStream* getSubStreamById(unsigned id) override;
};

}  // namespace pubserver
