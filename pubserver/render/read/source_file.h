#pragma once
// Reads the document to render whole into memory, with a failure text a user can act on.

#include <string>
#include <vector>

#include "common/expected.h"

namespace pubserver {

tarvoke::Expected<std::vector<unsigned char>, std::string> read_source_file(const std::string& path);

}  // namespace pubserver
