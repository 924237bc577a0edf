// Stopping a count from another thread. The caller's stop token is set for the
// calling thread while its count runs (stop_scope); the strategies poll it at
// points a few milliseconds of work apart (a pass of rows, a group of runs, a
// piece of the divide and conquer, a transform), and a requested stop leaves
// the count by the exception count_stopped, everything it holds freed on the
// way out.
#pragma once

#include <stop_token>

namespace pathcount {

// Thrown out of a count whose stop was requested.
struct count_stopped {};

namespace detail {
inline thread_local const std::stop_token* this_threads_stop = nullptr;
}  // namespace detail

// Throws count_stopped when the count running on this thread was asked to stop.
inline void poll_stop() {
  const std::stop_token* t = detail::this_threads_stop;
  if (t != nullptr && t->stop_requested()) throw count_stopped{};
}

// The stop token of the count this thread runs, for as long as it lives.
class stop_scope {
 public:
  explicit stop_scope(const std::stop_token& t) : saved_(detail::this_threads_stop) {
    detail::this_threads_stop = &t;
  }
  // The token is held by address: a temporary would be gone before the count.
  explicit stop_scope(std::stop_token&&) = delete;
  ~stop_scope() { detail::this_threads_stop = saved_; }
  stop_scope(const stop_scope&) = delete;
  stop_scope& operator=(const stop_scope&) = delete;

 private:
  const std::stop_token* saved_;
};

}  // namespace pathcount
