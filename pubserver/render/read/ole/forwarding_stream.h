#pragma once
// An input stream that hands every call to another one: the base of the views of a document
// that change what libmspub finds in it.

#include <librevenge-stream/librevenge-stream.h>

namespace pubserver {

class ForwardingStream : public librevenge::RVNGInputStream {
 public:
  explicit ForwardingStream(librevenge::RVNGInputStream& inner) : inner_(inner) {}

  bool isStructured() override { return inner_.isStructured(); }
  unsigned subStreamCount() override { return inner_.subStreamCount(); }
  const char* subStreamName(unsigned id) override { return inner_.subStreamName(id); }
  bool existsSubStream(const char* name) override { return inner_.existsSubStream(name); }
  librevenge::RVNGInputStream* getSubStreamByName(const char* name) override { return inner_.getSubStreamByName(name); }
  librevenge::RVNGInputStream* getSubStreamById(unsigned id) override { return inner_.getSubStreamById(id); }

  const unsigned char* read(unsigned long count, unsigned long& got) override { return inner_.read(count, got); }
  int seek(long offset, librevenge::RVNG_SEEK_TYPE type) override { return inner_.seek(offset, type); }
  long tell() override { return inner_.tell(); }
  bool isEnd() override { return inner_.isEnd(); }

 protected:
  librevenge::RVNGInputStream& inner_;
};

}  // namespace pubserver
