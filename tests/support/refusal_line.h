// The line a count refused by its memory estimate ends with, checked without
// std::regex (which GCC 12's sanitized builds warn about):
// "pathcount: this count needs about N U of memory; M U can be had", N and M
// numbers (digits, one point at most), U "GiB" or "MiB".
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace pathcount::testing {

inline bool is_refusal_line(std::string_view line) {
  std::size_t at = 0;
  const auto literal = [&](std::string_view s) {
    if (line.substr(at, s.size()) != s) return false;
    at += s.size();
    return true;
  };
  const auto size = [&] {
    const std::size_t start = at;
    int points = 0;
    while (at < line.size() &&
           (std::isdigit(static_cast<unsigned char>(line[at])) != 0 || line[at] == '.'))
      points += line[at++] == '.';
    if (at == start || points > 1) return false;
    return literal(" GiB") || literal(" MiB");
  };
  return literal("pathcount: this count needs about ") && size() && literal(" of memory; ") &&
         size() && literal(" can be had") && at == line.size();
}

}  // namespace pathcount::testing
