#pragma once
// The shell patterns of fault rules, matched the same way on both systems: `*` any run of
// characters, `?` any one, `[...]` a set (`!` or `^` negates, `a-z` ranges), `\` quotes the next
// character; as POSIX fnmatch without flags reads them. Bytes are compared, so a UTF-8 name
// matches its own text.

#include <string_view>

namespace pubserver {

bool file_pattern_matches(std::string_view pattern, std::string_view name);

}  // namespace pubserver
