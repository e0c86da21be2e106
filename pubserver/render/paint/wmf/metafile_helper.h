#pragma once
// The process libwmf's drawings are forked from. A child forked from a process that runs
// other threads (Pango's, which sort fonts and load fontconfig on threads of their own) may
// find a lock taken by a thread that does not exist in it, and wait forever. The helper is
// forked from the server at its start, while the server has no thread but its first, and
// never starts one: each drawing is forked from it, and inherits no lock held elsewhere.

#include <cstddef>
#include <optional>

namespace pubserver {

// Draws the metafile `data` into `pixels` (`width` x `height`, 4 bytes a pixel, rows of
// width * 4 bytes); false when it cannot. Runs in a child of the helper, which may die.
using DrawMetafile = bool (*)(const unsigned char* data, std::size_t size, int width, int height,
                              unsigned char* pixels);
// Run in the helper before it reads a request (the server's confinement, for the helper);
// false keeps the helper from serving.
using ConfineHelper = bool (*)();

// Starts the helper for the rest of the process's life. False, and nothing started, when the
// process runs another thread already, or the helper cannot be made.
bool start_metafile_helper(DrawMetafile draw, ConfineHelper confine);

// Has the helper draw: nothing when there is no helper (never started, or gone), else whether
// the drawing succeeded.
std::optional<bool> draw_with_metafile_helper(const unsigned char* data, std::size_t size, int width, int height,
                                              unsigned char* pixels);

}  // namespace pubserver
