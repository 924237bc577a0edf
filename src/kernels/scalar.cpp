// The scalar kernel set: the loops every vector set is checked against, and the
// set a CPU without any vector set runs. Its passes carry one row each.
#include "kernels/kernels.h"

namespace pathcount {

void row_step(std::uint32_t* row, std::int64_t width, bool diagonal) {
  row_step_from(row, 0, width, 0, 0, diagonal);
}

namespace {

void pass_scalar(std::uint32_t* row, const std::int64_t* widths, bool diagonal) {
  row_step(row, widths[0], diagonal);
}

void column_pass_scalar(std::uint32_t* c, std::int64_t n, std::int64_t columns,
                        bool first_diagonal) {
  for (; columns > 0; --columns) column_step_from(c, 0, n, 0, 0, first_diagonal);
}

void turned_pass_scalar(std::uint32_t* row, const std::int64_t* widths, bool first_diagonal) {
  column_step_from(row, 0, widths[0], 0, 0, first_diagonal);
}

bool always() {
  return true;
}

}  // namespace

const kernel_set scalar_kernels = {
    .name = "scalar",
    .supported = always,
    .pass_rows = 1,
    .step = row_step,
    .pass = pass_scalar,
    .shorter = {},
    .column_pass = column_pass_scalar,
    .turned_pass = turned_pass_scalar,
    .series = &scalar_series,
    .tuning = tuning::scalar,
};

}  // namespace pathcount
