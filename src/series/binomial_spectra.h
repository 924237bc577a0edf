// The transforms of (1 - z)^m kept within one count for the series trees
// (series/power_projection.h, series/composition.h): every node of a tree
// multiplies by (1 - z)^m1, m1 half its size, and the nodes of one level, like
// the trees of rectangles of one shape, share their sizes, so the spectrum is
// made once and each node's product costs two transforms per prime instead of
// three.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernels/series_kernels.h"
#include "series/product.h"

namespace pathcount {

// Spectra kept by key (two numbers, a part and the length) within a budget: a
// key asked for a second time is kept while the budget allows; otherwise the
// spectrum is made into the caller's `aside`, so that nothing but the kept
// ones outlives its use.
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

class binomial_spectra {
 public:
  // Kept spectra take at most budget_bytes; none longer than 2^max_log is made
  // (a longer product takes multiply_window). Preconditions: budget_bytes >= 0,
  // 0 <= max_log <= transform_max_log.
  explicit binomial_spectra(std::int64_t budget_bytes = default_budget,
                            int max_log = default_max_log);

  static constexpr std::int64_t default_budget = std::int64_t{32} << 20;
  static constexpr int default_max_log = 20;

  // out[j] = [z^(first + j)] a (1 - z)^m mod 2^32 for 0 <= j < count, through a
  // kept spectrum of (1 - z)^m when the transform pays at that share of its cost
  // and the length is at most 2^max_log, else by multiply_window.
  // Preconditions: those of multiply_window; out does not overlap a.
  void multiply(const std::uint32_t* a, std::int64_t na, std::int64_t m, std::int64_t first,
                std::int64_t count, std::uint32_t* out, const series_kernels& k);

  std::int64_t spectrum_products() const { return spectrum_products_; }

 private:
  kept_spectra cache_;
  int max_log_;
  std::int64_t spectrum_products_ = 0;
  // Work space kept from product to product (at most 2^max_log long each).
  spectrum aside_, left_;
  std::vector<std::uint32_t> poly_;
};

}  // namespace pathcount
