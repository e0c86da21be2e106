/*
 * Searches one level deep: a group that starts with another group, or with anything but a path,
 * yields null.
 */
#include "drawing.h"

#include <utility>

namespace pubserver {

const StyledPath* first_path(const Drawing& drawing) {
  if (const auto* path = std::get_if<StyledPath>(&drawing)) return path;
  const auto* group = std::get_if<Group>(&drawing);
  if (!group || group->members.empty()) return nullptr;
  return std::get_if<StyledPath>(&group->members.front());
}

// The cast gives back only the mutability the caller's drawing already had.
StyledPath* first_path(Drawing& drawing) { return const_cast<StyledPath*>(first_path(std::as_const(drawing))); }

}  // namespace pubserver
