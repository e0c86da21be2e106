#pragma once
// A server run as root would otherwise hold every capability while it reads a hostile
// document: owning any file, setting any mode, reading past any permission, real-time
// scheduling. It gives them all up, and the bounding set, before it reads one.

#include <string>

#include "common/expected.h"

namespace pubserver {

// Empties the bounding set (where the process may: it takes CAP_SETPCAP), the ambient,
// inheritable, permitted and effective sets. Without capabilities, as any user but root, only
// the last step has anything to do. Fails, with a description, when a capability is left.
tarvoke::Expected<tarvoke::Ok, std::string> drop_capabilities();

}  // namespace pubserver
