#pragma once
// Paths as the file-system calls receive them.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace tarvoke::platform::win32 {

// GetFullPathNameW: the absolute form, or the call's error code.
Expected<std::wstring, std::uint32_t> full_path_name(const std::wstring& path);

// The long-path form, in which paths longer than MAX_PATH work: verbatim paths unchanged,
// short drive and share paths as written, everything else made absolute and verbatim.
std::wstring long_path(const std::wstring& path);

}  // namespace tarvoke::platform::win32
