// The library's count: the six values as a problem, counted by the engine with
// its default options. Nothing here touches the program's surface or its
// bounds, so callers on several threads each get their own count.
#include "engine/count.h"

#include <pathcount/pathcount.h>

#include "control/memory.h"
#include "control/stop.h"
#include "engine/choose.h"
#include "model/problem.h"
#include "model/staircase.h"

namespace pathcount {

namespace {

// A count refused by its estimate, as the program says it.
[[noreturn]] void refuse(const memory_refused& e) {
  throw out_of_memory(e.what());
}

}  // namespace

std::int32_t count(std::int32_t m, std::int32_t n, std::int32_t s1, std::int32_t s2,
                   std::int32_t e1, std::int32_t e2) {
  try {
    return static_cast<std::int32_t>(count_paths(problem{m, n, s1, s2, e1, e2}));
  } catch (const memory_refused& e) {
    refuse(e);
  } catch (const std::bad_alloc&) {
    throw out_of_memory();
  }
}

std::int32_t count(std::int32_t m, std::int32_t n, std::int32_t s1, std::int32_t s2,
                   std::int32_t e1, std::int32_t e2, std::stop_token stop) {
  try {
    return static_cast<std::int32_t>(
        count_paths(problem{m, n, s1, s2, e1, e2}, default_options(), stop));
  } catch (const memory_refused& e) {
    refuse(e);
  } catch (const std::bad_alloc&) {
    throw out_of_memory();
  } catch (const count_stopped&) {
    throw cancelled();
  }
}

count_estimate estimate(std::int32_t m, std::int32_t n, std::int32_t s1, std::int32_t s2,
                        std::int32_t e1, std::int32_t e2) {
  const plan p =
      choose_within_memory(staircase::of(problem{m, n, s1, s2, e1, e2}), default_options());
  return {strategy_name(p.how), p.ns * 1e-9, p.bytes, p.fits};
}

}  // namespace pathcount
