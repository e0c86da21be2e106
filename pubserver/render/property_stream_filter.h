#pragma once
// An OLE2 input stream that hides the "\005..." property-set streams (SummaryInformation,
// DocumentSummaryInformation). libmspub 0.1.4 throws on the DocumentSummaryInformation of
// some Publisher 2002+ files and then gives up the whole document; the drawing never needs
// those streams, so a second parse without them reads such files whole.

#include <librevenge-stream/librevenge-stream.h>

namespace pubserver {

bool is_property_stream_name(const char* name);

class PropertyStreamFilter final : public librevenge::RVNGInputStream {
 public:
  explicit PropertyStreamFilter(librevenge::RVNGInputStream& inner) : inner_(inner) {}

  bool isStructured() override { return inner_.isStructured(); }
  unsigned subStreamCount() override { return inner_.subStreamCount(); }
  const char* subStreamName(unsigned id) override { return inner_.subStreamName(id); }
  bool existsSubStream(const char* name) override;
  librevenge::RVNGInputStream* getSubStreamByName(const char* name) override;
  librevenge::RVNGInputStream* getSubStreamById(unsigned id) override;

  const unsigned char* read(unsigned long count, unsigned long& got) override { return inner_.read(count, got); }
  int seek(long offset, librevenge::RVNG_SEEK_TYPE type) override { return inner_.seek(offset, type); }
  long tell() override { return inner_.tell(); }
  bool isEnd() override { return inner_.isEnd(); }

 private:
  librevenge::RVNGInputStream& inner_;
};

}  // namespace pubserver
