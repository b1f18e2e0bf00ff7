// The covariances that a kriging matrix takes over from the previous one,
// a whole column at a time.
#pragma once

#include <cstdint>

namespace dk {

// For each neighbour k (1..n) with from[k] != 0: column k of the neighbour
// block of A (leading dimension kLd) as column from[k] of the previous
// matrix with its rows in the new order, A(l, k) = previous(from[l],
// from[k]), for every l with from[l] != 0. Rows l with from[l] == 0 receive
// some value of that column, to be overwritten; columns with from[k] == 0
// and everything outside rows and columns 1..n stay as they were. The
// previous neighbour block is symmetric, so this is the pair (l, k) as well
// as (k, l).
void copy_kept_columns(const float* previous, const std::int8_t* from, std::int32_t n, float* A);

// The same, one element at a time: the reference of the vector form.
void copy_kept_columns_reference(const float* previous, const std::int8_t* from, std::int32_t n,
                                 float* A);

}  // namespace dk
