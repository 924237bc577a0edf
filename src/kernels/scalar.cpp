// The scalar row step: the loop every vector kernel set is checked against.
#include "kernels/kernels.h"

namespace pathcount {

void row_step(std::uint32_t* row, std::int64_t width, bool diagonal) {
  row_step_from(row, 0, width, 0, 0, diagonal);
}

}  // namespace pathcount
