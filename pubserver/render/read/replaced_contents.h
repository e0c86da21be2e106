#pragma once
// A view of an OLE2 document in which the "Contents" stream reads as other bytes: how a
// field libmspub looks for in the wrong place reaches it (autoshapes_97.h).

#include <cstring>
#include <vector>

#include "forwarding_stream.h"

namespace pubserver {

class ReplacedContents final : public ForwardingStream {
 public:
  ReplacedContents(librevenge::RVNGInputStream& inner, const std::vector<unsigned char>& contents)
      : ForwardingStream(inner), contents_(contents) {}

  librevenge::RVNGInputStream* getSubStreamByName(const char* name) override {
    return is_contents(name) ? replacement() : inner_.getSubStreamByName(name);
  }
  librevenge::RVNGInputStream* getSubStreamById(unsigned id) override {
    return is_contents(inner_.subStreamName(id)) ? replacement() : inner_.getSubStreamById(id);
  }

 private:
  static bool is_contents(const char* name) { return name && std::strcmp(name, "Contents") == 0; }
  librevenge::RVNGInputStream* replacement() const {
    // The caller owns the stream it is given, as it owns any sub-stream; this one holds a copy.
    return new librevenge::RVNGStringStream(contents_.data(), static_cast<unsigned>(contents_.size()));
  }

  const std::vector<unsigned char>& contents_;
};

}  // namespace pubserver
