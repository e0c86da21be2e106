#pragma once
// The server's confinement of itself, taken before it reads any document: the libraries that
// parse a hostile file run in a process that can no longer gain privileges, run programs,
// trace or read other processes, open network sockets, mount, change credentials or reach the
// kernel's administrative calls; and, where the kernel has Landlock, cannot make device
// nodes, FIFOs, sockets or links in the file system, remove folders, connect or bind TCP
// ports, or signal processes outside its own confinement. Told the folders of its documents
// and PDFs, it also reads files only beneath those and the folders rendering needs, and
// writes files only beneath the folders its PDFs go to.

#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"

namespace pubserver {

// Where the server may read and write files. Each folder grants what it grants beneath it,
// by the real hierarchy: a link leads to its target, which must lie beneath a grant itself.
// A name that does not exist grants nothing; a regular file or a device grants the file
// rights on itself.
struct FileAccess {
  std::vector<std::string> read;        // reading files, listing folders
  std::vector<std::string> write;       // making, writing, truncating and removing files
  std::vector<std::string> read_write;  // both (for devices such as /dev/null)
};

struct Confinement {
  // The Landlock ABI version applied; 0 where the kernel has none (some containers), and the
  // server then runs with its system-call filter alone.
  int landlock_abi = 0;
};

// Confines the calling process, every thread it has and every one it starts. Fails (with a
// description) when the privileges or the system-call filter cannot be set: the server must
// not serve without them. Without `files`, Landlock refuses only what rendering never does
// anywhere, and reads and writes of regular files stay open.
tarvoke::Expected<Confinement, std::string> confine_process(const std::optional<FileAccess>& files = std::nullopt);

// The Landlock ABI version this kernel offers, 0 for none.
int landlock_abi_version();

}  // namespace pubserver
