// Periodic stretches glued at changed blocks, for an even period: where binary32
// rounding moves a few corners of a staircase that otherwise opens a column
// every R rows.
//
// In the slack walk of series/periodic_walk.h, blocks 1 .. d-1 and d+1 .. n
// (n = width - 1) have the kernel phi = (1 + u)^(R/2) (1 - u)^-R and block d
// its own, G_d = (1 + u)^o_d (1 - u)^-R'. The state after block d is closed
// form: N'(t) = [u^(d-t)] Y, Y = (1 + u)^(Rd/2 - 1 + o_d) (1 - u)^-(Rd + 1 + R')
// (1 - (3R/2) u - (R/2 + 1) u^2), less one term at t = 0 (the first stretch's
// state is one power of phi times phi - u phi', cut at its last block). From
// there the walk run backwards from E through the n2 = n - d blocks left is the
// free one less its first passages; with F = t phi(F) (the first passage) and
// g = u / phi the free part cancels against E(F(g)) = E, leaving
//   count = [u^(d+1)] Y X - (the cut term),  X = sum over k >= 1 of c_(n2+k) g^k,
// c = E(F) - 1. Changing variables u = F(t) (so g = t) turns the coefficient
// into sum_k c_(n2+k) [t^(d+1-k)] Z with
//   Z = Y(F) F' phi(F)^-(d+2) = (1 + F)^(o_d - 1 - R) (1 - F)^(2R - 1 - R') q(F) F',
// q the quadratic above: small powers of 1 + F and 1 - F. F comes by Newton's
// steps, E(F) by a few powers: O(M(W) log(R H)) in all.
//
// More changed blocks d_1 < ... < d_K chain the same way from the top down:
// the count-to-go after a stretch is X(u) = H(g(u)), H = sum over k >= 1 of
// c_(n + k) t^k (n the stretch's blocks), and since g(F(t)) = t the block d_j
// below it turns H into the c of the stretch under it with one product:
// c' = G_d(F) H / F - H[1]. A few products a changed block.
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"
#include "series/periodic_walk.h"

namespace pathcount {

// The count of a periodic box with changed blocks, even period.
// Preconditions: b.period even and >= 2; b.defects not empty, their blocks
// increasing within [1, b.width), rows >= 1, 0 <= odd <= rows; b.above >= 1.
std::uint32_t periodic_glued_count(const periodic_box& b, const series_kernels& k);

// F with F = t (1 + F)^(R/2) (1 - F)^-R, mod t^n (F[0] = 0): the reversion of
// u (1 - u)^R (1 + u)^-(R/2), by Newton's steps. Preconditions: R even >= 2,
// n >= 1, out holds n values.
void first_passage_series(std::int64_t period, std::int64_t n, std::uint32_t* out,
                          const series_kernels& k);

}  // namespace pathcount
