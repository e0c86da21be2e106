#include "platform/windows_command_line.h"

namespace tarvoke::platform {

namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> split_windows_command_line(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  if (line.empty()) return arguments;

  // The program name: quotes group, nothing is escaped, the first blank outside quotes ends it.
  size_t i = 0;
  std::u16string program;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == u'"') {
      quoted = !quoted;
    } else if (is_blank(c) && !quoted) {
      break;
    } else {
      program.push_back(c);
    }
  }
  arguments.push_back(std::move(program));

  for (;;) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;

    std::u16string argument;
    quoted = false;
    while (i < line.size()) {
      const char16_t c = line[i];
      if (c == u'\\') {
        size_t backslashes = 0;
        while (i < line.size() && line[i] == u'\\') {
          ++backslashes;
          ++i;
        }
        if (i < line.size() && line[i] == u'"') {
          // 2n backslashes and a quote: n backslashes, and the quote does its usual work;
          // 2n+1: n backslashes and a literal quote.
          argument.append(backslashes / 2, u'\\');
          if (backslashes % 2 == 1) {
            argument.push_back(u'"');
            ++i;
          }
        } else {
          argument.append(backslashes, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          argument.push_back(u'"');  // a doubled quote inside quotes is one literal quote
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      if (is_blank(c) && !quoted) break;
      argument.push_back(c);
      ++i;
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace tarvoke::platform
