// One chain of formatted integer reads. Each value: skip C-locale white space,
// an optional sign, then decimal digits up to the first non-digit. No digit at
// all stores 0 and fails the chain; a value outside int32 stores the nearest
// limit and fails the chain; input that ends before a value leaves it and every
// later value untouched. Once the chain has failed nothing more is read.
#include "io/read_input.h"

#include <array>
#include <cstdint>
#include <limits>

namespace pathcount {
namespace {

constexpr int end_of_input = -1;

// Byte source over a string.
class string_source {
 public:
  explicit string_source(std::string_view s) : s_(s) {}
  int peek() const {
    return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_]) : end_of_input;
  }
  void advance() { ++pos_; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Byte source over a FILE*, buffered in a fixed array.
class file_source {
 public:
  explicit file_source(std::FILE* f) : f_(f) {}
  int peek() {
    if (pos_ == len_) {
      if (eof_) return end_of_input;
      len_ = std::fread(buf_.data(), 1, buf_.size(), f_);
      pos_ = 0;
      if (len_ == 0) {
        eof_ = true;
        return end_of_input;
      }
    }
    return buf_[pos_];
  }
  void advance() { ++pos_; }

 private:
  std::FILE* f_;
  std::array<unsigned char, 1 << 16> buf_{};
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
};

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

enum class outcome { stored, failed, ended };

// One formatted read into `dest`. Magnitudes saturate just past the int32
// range, so a value of any length takes constant memory.
template <class Source>
outcome read_value(Source& src, std::int32_t& dest) {
  while (is_space(src.peek())) src.advance();
  int c = src.peek();
  if (c == end_of_input) return outcome::ended;
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    src.advance();
    c = src.peek();
  }
  if (!is_digit(c)) {
    dest = 0;
    return outcome::failed;
  }
  constexpr std::int64_t cap = std::int64_t{1} << 32;  // anything past this is out of range
  std::int64_t magnitude = 0;
  while (is_digit(c)) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > cap) magnitude = cap;
    src.advance();
    c = src.peek();
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) {
    dest = std::numeric_limits<std::int32_t>::max();
    return outcome::failed;
  }
  if (value < std::numeric_limits<std::int32_t>::min()) {
    dest = std::numeric_limits<std::int32_t>::min();
    return outcome::failed;
  }
  dest = static_cast<std::int32_t>(value);
  return outcome::stored;
}

template <class Source>
problem read_all(Source& src) {
  problem p;
  std::int32_t* const order[] = {&p.m, &p.n, &p.s1, &p.s2, &p.e1, &p.e2};
  for (std::int32_t* dest : order) {
    if (read_value(src, *dest) != outcome::stored) break;
  }
  return p;
}

}  // namespace

problem parse_problem(std::string_view text) {
  string_source src(text);
  return read_all(src);
}

problem read_problem(std::FILE* in) {
  file_source src(in);
  return read_all(src);
}

}  // namespace pathcount
