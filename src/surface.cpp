// f as the rest of the program sees it: the bounds plus a point make a problem,
// and the engine counts it.
#include "surface.h"

#include "engine/count.h"

namespace pathcount::surface {

std::int32_t f(std::int32_t x, std::int32_t y) {
  return static_cast<std::int32_t>(count_paths({m, n, x, y, e1, e2}));
}

}  // namespace pathcount::surface
