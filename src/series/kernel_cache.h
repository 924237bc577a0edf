// Run kernels, and their transforms, kept for reuse within one count. A staircase whose runs repeat
// their shapes (a slope 1/N has runs of N rows, give or take one) asks group
// after group for the same kernels: the stretch of the first j runs of a group is
// (1 + z)^D (1 - z)^-T with the same (T, D) in every group. A kernel truncated to
// n terms is a prefix of the same kernel truncated further out, so one copy,
// built long enough, serves every later group.
//
// A key asked for the first time is built into scratch space and not kept (a
// staircase whose shapes never repeat pays nothing more than before); asked again,
// it is kept, built out to twice the length asked (at most the full length), so
// that as the groups' widths grow each key is rebuilt only a logarithmic number of
// times. Kept kernels stop being added once their memory reaches the budget.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernels/series_kernels.h"
#include "kernels/tuning.h"
#include "series/product.h"

namespace pathcount {

// What one count may keep of kernels, and of their transforms (kept_spectra), in
// bytes: kernels/tuning.h says how they were chosen.
inline constexpr std::int64_t kernel_cache_budget = tuning::kernel_cache_budget;
inline constexpr std::int64_t spectra_budget = tuning::kernel_spectra_budget;

class kernel_cache {
 public:
  // Each key's kernel has `parts` series of up to `full_length` terms.
  // Preconditions: full_length >= 0, 1 <= parts <= max_parts, budget_bytes >= 0.
  kernel_cache(std::int64_t full_length, int parts, std::int64_t budget_bytes)
      : full_(full_length),
        parts_(parts),
        budget_(budget_bytes),
        scratch_(static_cast<std::size_t>(full_length * parts), 0u) {
    assert(full_length >= 0 && parts >= 1 && parts <= max_parts && budget_bytes >= 0);
  }

  static constexpr int max_parts = 4;

  // The kernel of (k1, k2) built for at least n terms, part p at get(...)[p],
  // valid until the next call. `build(length, out)` writes what a kernel built
  // for `length` terms holds in each part p (at most `length` values) to out[p].
  // Preconditions: 0 <= n <= full_length; build gives the same values for a key
  // whatever the length (a longer build extends a shorter one).
  template <class Build>
  const std::uint32_t* const* get(std::int64_t k1, std::int64_t k2, std::int64_t n, Build&& build) {
    assert(n >= 0 && n <= full_);
    const key k{k1, k2};
    if (auto it = kept_.find(k); it != kept_.end()) {
      entry& e = it->second;
      if (e.length < n) {
        const std::int64_t length = std::min(full_, 2 * n);
        if (bytes_ + (length - e.length) * parts_ * 4 > budget_) {
          // No room to grow it: it goes, and this one is built aside.
          bytes_ -= e.length * parts_ * 4;
          kept_.erase(it);
          set_parts(scratch_.data(), full_);
          build(n, view_);
          return view_;
        }
        bytes_ += (length - e.length) * parts_ * 4;
        e.length = length;
        e.data.assign(static_cast<std::size_t>(length * parts_), 0u);
        set_parts(e.data.data(), length);
        build(length, view_);
      } else {
        set_parts(e.data.data(), e.length);
        ++hits_;
      }
      return view_;
    }
    const std::int64_t length = std::min(full_, 2 * n);
    if (!seen_.insert(k).second && bytes_ + length * parts_ * 4 <= budget_) {
      entry& e = kept_[k];
      e.length = length;
      e.data.assign(static_cast<std::size_t>(length * parts_), 0u);
      bytes_ += length * parts_ * 4;
      set_parts(e.data.data(), length);
      build(length, view_);
      return view_;
    }
    set_parts(scratch_.data(), full_);
    build(n, view_);
    return view_;
  }

  std::int64_t hits() const { return hits_; }
  std::int64_t kept_bytes() const { return bytes_; }

 private:
  struct key {
    std::int64_t a, b;
    bool operator==(const key&) const = default;
  };
  struct key_hash {
    std::size_t operator()(const key& k) const {
      return std::hash<std::int64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b);
    }
  };
  struct entry {
    std::int64_t length = 0;
    std::vector<std::uint32_t> data;  // part p at p * length
  };

  void set_parts(std::uint32_t* base, std::int64_t stride) {
    for (int p = 0; p < max_parts; ++p) view_[p] = base + (p < parts_ ? p * stride : 0);
  }

  std::int64_t full_;
  int parts_;
  std::int64_t budget_, bytes_ = 0, hits_ = 0;
  std::vector<std::uint32_t> scratch_;
  std::unordered_map<key, entry, key_hash> kept_;
  std::unordered_set<key, key_hash> seen_;
  std::uint32_t* view_[max_parts] = {};
};

// Spectra (series/product.h) kept by key (two numbers, a part and the length)
// within a budget, like the kernels: a key asked for a second time is kept while
// the budget allows; otherwise the spectrum is made into the caller's `aside`, so
// that nothing but the kept ones outlives its use.
class kept_spectra {
 public:
  explicit kept_spectra(std::int64_t budget_bytes) : budget_(budget_bytes) {}

  // The spectrum of the key, made by make(spectrum&) when not kept: a kept one
  // stays valid for the life of this object, else `aside` is returned.
  template <class Make>
  const spectrum& get(std::int64_t k1, std::int64_t k2, int part, int log_length, spectrum& aside,
                      Make&& make) {
    const key k{k1, k2, part, log_length};
    if (auto it = kept_.find(k); it != kept_.end()) return it->second;
    const std::int64_t bytes = 3 * (std::int64_t{1} << log_length) * 4;
    if (!seen_.insert(k).second && bytes_ + bytes <= budget_) {
      spectrum s;
      make(s);
      bytes_ += bytes;
      return kept_.emplace(k, std::move(s)).first->second;
    }
    make(aside);
    return aside;
  }

  std::int64_t kept_bytes() const { return bytes_; }

 private:
  struct key {
    std::int64_t a, b;
    int part, log;
    bool operator==(const key&) const = default;
  };
  struct key_hash {
    std::size_t operator()(const key& k) const {
      return std::hash<std::int64_t>()((k.a * 0x9E3779B97F4A7C15ull) ^ (k.b * 0x85EBCA77ull) ^
                                       static_cast<std::uint64_t>(k.part * 64 + k.log));
    }
  };
  std::int64_t budget_, bytes_ = 0;
  std::unordered_map<key, spectrum, key_hash> kept_;
  std::unordered_set<key, key_hash> seen_;
};

}  // namespace pathcount
