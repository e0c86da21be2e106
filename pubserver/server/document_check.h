#pragma once
// The check "Open" makes before it hands out a document: the file exists, is a regular file
// that can be read, is no larger than the server can hold under its memory cap, and starts
// like a Publisher document (an OLE2 compound file, as every Publisher since version 2.0
// writes). Whether its content can be rendered is found out by the export.

#include <optional>
#include <string>

namespace pubserver {

struct FileProblem {
  std::string description;  // what the user reads
  bool not_found = false;   // the file is not there at all
};

// Nothing when the file passes.
std::optional<FileProblem> check_publisher_file(const std::string& path);

}  // namespace pubserver
