// What the library says about itself: its version and the message of its one
// exception.
#include <pathcount/pathcount.h>

namespace pathcount {

const char* out_of_memory::what() const noexcept {
  return "pathcount::count: not enough memory for this count";
}

const char* cancelled::what() const noexcept {
  return "pathcount::count: stopped at the caller's request";
}

const char* version() noexcept {
  return PATHCOUNT_VERSION;
}

}  // namespace pathcount
