#pragma once
// The server's confinement of itself, taken before it reads any document: the libraries that
// parse a hostile file run in a process that can no longer gain privileges, run programs,
// trace or read other processes, open network sockets, mount, change credentials or reach the
// kernel's administrative calls; and, where the kernel has Landlock, cannot make device
// nodes, FIFOs, sockets or links in the file system, remove folders, connect or bind TCP
// ports, or signal processes outside its own confinement.

#include <string>

#include "common/expected.h"

namespace pubserver {

struct Confinement {
  // The Landlock ABI version applied; 0 where the kernel has none (some containers), and the
  // server then runs with its system-call filter alone.
  int landlock_abi = 0;
};

// Confines the calling process, every thread it has and every one it starts. Fails (with a
// description) when the privileges or the system-call filter cannot be set: the server must
// not serve without them.
tarvoke::Expected<Confinement, std::string> confine_process();

// The Landlock ABI version this kernel offers, 0 for none.
int landlock_abi_version();

}  // namespace pubserver
