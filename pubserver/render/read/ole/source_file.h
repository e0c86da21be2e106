#pragma once
// Opens the document to render as a stream read from the file as it is needed, with a failure
// text a user can act on. The file is never held whole in memory: a document of junk behind
// a compound file's header costs what its streams hold, not the file's size (twice over, as a
// copy in memory and the stream's own copy of it).

#include <memory>
#include <string>

#include <librevenge-stream/librevenge-stream.h>

#include "common/expected.h"

namespace pubserver {

class SourceFile {
 public:
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

  static tarvoke::Expected<std::unique_ptr<SourceFile>, std::string> open(const std::string& path);

  librevenge::RVNGInputStream& stream() { return *stream_; }
  bool empty() const { return empty_; }

 private:
  SourceFile(int fd, bool empty);

  int fd_;  // the file opened and checked; the stream reads it through /proc/self/fd
  bool empty_;
  std::unique_ptr<librevenge::RVNGInputStream> stream_;
};

}  // namespace pubserver
