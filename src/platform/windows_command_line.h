#pragma once
// Splitting a Windows command line into arguments by Microsoft's documented argv rules.
// A pure function: the Windows build uses it on GetCommandLineW, and both builds test it.

#include <string>
#include <string_view>
#include <vector>

namespace tarvoke::platform {

// Every argument, the program name first. An empty command line gives none.
std::vector<std::u16string> split_windows_command_line(std::u16string_view command_line);

}  // namespace tarvoke::platform
