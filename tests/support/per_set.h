// The one fixture for tests that run once per kernel set: every set compiled
// into the build is a parameter, and a set this CPU cannot run is skipped
// visibly, never dropped. `per_set<>` takes the set alone; `per_set<Case>` a
// case and a set (instantiate it with every_set(cases)).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>

#include "kernels/kernels.h"
#include "support/engine_variants.h"

namespace pathcount::testing {

template <class Case>
struct set_param {
  using type = std::tuple<Case, const kernel_set*>;
  static const kernel_set* set(const type& p) { return std::get<1>(p); }
};
template <>
struct set_param<void> {
  using type = const kernel_set*;
  static const kernel_set* set(type p) { return p; }
};

template <class Case = void>
class per_set : public ::testing::TestWithParam<typename set_param<Case>::type> {
 protected:
  void SetUp() override {
    if (!set().supported()) GTEST_SKIP() << set().name << ": this CPU lacks the set";
  }
  const kernel_set& set() const { return *set_param<Case>::set(this->GetParam()); }
  const series_kernels& set_series() const { return *set().series; }
  template <class C = Case>
  const C& the_case() const {
    static_assert(!std::is_void_v<C>);
    return std::get<0>(this->GetParam());
  }
};

// Every compiled set, for INSTANTIATE_TEST_SUITE_P(Sets, Suite, every_set(), set_name).
inline auto every_set() {
  return ::testing::ValuesIn(all_kernel_choices());
}
inline std::string set_name(const ::testing::TestParamInfo<const kernel_set*>& info) {
  return info.param->name;
}

// Every case with every compiled set; names are the case's name (a function
// `name_of(const Case&)` found beside the case) and the set's.
template <class Generator>
auto every_set(Generator cases) {
  return ::testing::Combine(cases, ::testing::ValuesIn(all_kernel_choices()));
}
template <class Param>
std::string case_and_set_name(const ::testing::TestParamInfo<Param>& info) {
  return std::string(name_of(std::get<0>(info.param))) + "_" + std::get<1>(info.param)->name;
}

}  // namespace pathcount::testing
