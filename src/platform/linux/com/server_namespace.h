#pragma once
// Each server in a PID namespace of its own, where the system allows one: the server is the
// namespace's first process, and when it ends the kernel kills everything left in it. Nothing
// a server starts (code a hostile document took over, forking and leaving its session) can
// then outlive the server, and the client still sees only its own child, whose id it reaps.

#include <sys/types.h>

namespace tarvoke::com {

// How servers are started on this system, found once: in a new PID namespace (as root, or
// wherever the process may make one), in a new user namespace holding a new PID namespace
// (any user, where the kernel lets users make them), or, where neither is allowed (some
// containers), as a plain child, as before. Builds with a sanitizer always start plain children.
enum class ServerNamespace { none, pid, user_and_pid };
ServerNamespace server_namespace();

// What a child in a new user namespace writes to keep its own user and group ids there
// (unmapped, it could make no file). Made before the child starts, which may not allocate.
struct IdMaps {
  char uid_map[32] = {};
  char gid_map[32] = {};
};
IdMaps own_id_maps();

// Starts a child as fork does, in the namespaces `kind` names: 0 in the child, its id in the
// parent (as the parent's namespace numbers it), -1 on failure.
pid_t start_child(ServerNamespace kind);

// In the child, before anything else: writes `maps` for a new user namespace (async-signal-safe).
// False when the kernel refuses them.
bool keep_own_ids(ServerNamespace kind, const IdMaps& maps);

}  // namespace tarvoke::com
