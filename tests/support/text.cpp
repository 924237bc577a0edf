#include "support/text.h"

#include <locale>
#include <sstream>

namespace pathcount::testing {

std::string printable(std::string_view s, std::size_t limit) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += s[i];
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (s.size() > limit) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}

problem stream_read(std::string_view text) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  problem p;
  in >> p.m >> p.n >> p.s1 >> p.s2 >> p.e1 >> p.e2;
  return p;
}

}  // namespace pathcount::testing
