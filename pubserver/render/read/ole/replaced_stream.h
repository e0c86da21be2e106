#pragma once
// A view of an OLE2 document in which one stream reads as other bytes: how a field libmspub
// looks for in the wrong place reaches it (chunks_2k/autoshapes.h), and how a style it does not
// apply is named where it does (quill_2002/normal_style.h).

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "forwarding_stream.h"

namespace pubserver {

class ReplacedStream final : public ForwardingStream {
 public:
  ReplacedStream(librevenge::RVNGInputStream& inner, std::string name, const std::vector<unsigned char>& bytes)
      : ForwardingStream(inner), name_(std::move(name)), bytes_(bytes) {}

  librevenge::RVNGInputStream* getSubStreamByName(const char* name) override {
    return is_replaced(name) ? replacement() : inner_.getSubStreamByName(name);
  }
  librevenge::RVNGInputStream* getSubStreamById(unsigned id) override {
    return is_replaced(inner_.subStreamName(id)) ? replacement() : inner_.getSubStreamById(id);
  }

 private:
  bool is_replaced(const char* name) const { return name && name_ == name; }
  librevenge::RVNGInputStream* replacement() const {
    // The caller owns the stream it is given, as it owns any sub-stream; this one holds a copy.
    return new librevenge::RVNGStringStream(bytes_.data(), static_cast<unsigned>(bytes_.size()));
  }

  const std::string name_;
  const std::vector<unsigned char>& bytes_;
};

}  // namespace pubserver
