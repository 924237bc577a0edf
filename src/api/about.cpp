// What the library says about itself: its version and the messages of its
// exceptions.
#include <pathcount/pathcount.h>

#include <cstdio>

namespace pathcount {

out_of_memory::out_of_memory() noexcept
    : out_of_memory("pathcount::count: not enough memory for this count") {}

out_of_memory::out_of_memory(const char* text) noexcept : text_{} {
  std::snprintf(text_, sizeof text_, "%s", text);
}

const char* out_of_memory::what() const noexcept {
  return text_;
}

const char* cancelled::what() const noexcept {
  return "pathcount::count: stopped at the caller's request";
}

const char* version() noexcept {
  return PATHCOUNT_VERSION;
}

}  // namespace pathcount
