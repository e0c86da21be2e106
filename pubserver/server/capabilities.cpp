#include "pubserver/server/capabilities.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/format.h"

namespace pubserver {

namespace {

std::string reason(int error) { return std::strerror(error); }

bool holds(const __user_cap_data_struct (&sets)[_LINUX_CAPABILITY_U32S_3], int capability) {
  const int word = capability / 32;
  if (word >= _LINUX_CAPABILITY_U32S_3) return false;
  return (sets[word].effective & (1u << (capability % 32))) != 0;
}

}  // namespace

tarvoke::Expected<tarvoke::Ok, std::string> drop_capabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, sets) != 0) {
    return tarvoke::unexpected(tarvoke::format("cannot read its capabilities: {}", reason(errno)));
  }
  // The bounding set first, while CAP_SETPCAP is still held; a kernel knows capabilities up to
  // a number this build may not name, and answers EINVAL past the last.
  if (holds(sets, CAP_SETPCAP)) {
    for (int capability = 0;; ++capability) {
      if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) == 0) continue;
      if (errno == EINVAL) break;
      return tarvoke::unexpected(
          tarvoke::format("cannot drop capability {} from its bounding set: {}", capability, reason(errno)));
    }
  }
  // Ambient capabilities are older than some kernels: EINVAL there means there are none.
  if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
    return tarvoke::unexpected(tarvoke::format("cannot clear its ambient capabilities: {}", reason(errno)));
  }
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capset, &header, none) != 0) {
    return tarvoke::unexpected(tarvoke::format("cannot drop its capabilities: {}", reason(errno)));
  }
  return tarvoke::Ok{};
}

}  // namespace pubserver
