// The whole renderer in-process: the bytes as a Publisher document, rendered to a PDF that is
// thrown away.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/render.h"

namespace {

// Where the PDFs go: a folder of this process's own, removed at exit.
const std::string& scratch() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/render-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] { ::rmdir(scratch().c_str()); });
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The document is read by path: an anonymous memory file's path keeps it off the disk.
  const int fd = ::memfd_create("document.pub", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t written = 0; written < size;) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  const std::string source = "/proc/self/fd/" + std::to_string(fd);
  const std::string target = scratch() + "/out.pdf";
  (void)pubserver::render_pub_to_pdf(source, target, pubserver::TargetWrite::in_place);
  ::unlink(target.c_str());
  ::close(fd);
  return 0;
}
