/*
 * Runs a shell command and keeps its wait status and its output, errors mixed in; the shell parses
 * the whole string, so paths go through the quoting helper first.
 */
#pragma once
// qpdf and poppler's tools, run on a written PDF.

#include <cstdio>
#include <string>

namespace pubserver::testing {

struct ToolResult {
  // Stays -1 when the pipe cannot be opened.
  int status = -1;
  std::string output;
};

inline ToolResult run_tool(const std::string& command) {
  ToolResult result;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

inline std::string quoted(const std::string& path) {
  std::string out = "'";
  // Single quotes allow no escape inside them, so a'b becomes 'a'\''b'.
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace pubserver::testing
