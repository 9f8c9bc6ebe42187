#pragma once
// The one tridiagonal sweep (the Thomas algorithm) under both layer solvers. Private to the solver
// library.
//
// The system, at the interior nodes j = 1..N-1 with x[0] and x[N] given by the caller:
//
//   -A_j x[j-1] + C_j x[j] - B_j x[j+1] = F_j.
//
// Forward elimination carries x[j-1] = Alpha[j] x[j] + Beta[j] from the left end on:
//
//   D_j        = C_j - A_j Alpha[j]
//   Alpha[j+1] = B_j / D_j
//   Beta[j+1]  = (Beta[j] A_j + F_j) / D_j,
//
// and back substitution walks from the right end: x[l] = Alpha[l+1] x[l+1] + Beta[l+1], l = N-1..1.
// Alpha and Beta use the entries 1..N; entry 1 of each is the caller's, the left end's relation
// x[0] = Alpha[1] x[1] + Beta[1]. No pivoting: the callers' rows are diagonally dominant (Picard's,
// C = A + B + 1 with A, B >= 0, so 0 <= Alpha < 1 and every D_j >= 1 + B_j), or guarded by a caller
// that treats a fault as a failed step (Newton's). Every operation is a checked one, in the order
// written above, so a fault stops the sweep before the offending value is stored.

#include <cstdint>

#include "platform/rtl/checked_math.h"

namespace solver::scheme {

// One row of the system: the coefficients of the left and right neighbours (A, B, entered with a
// minus sign), the diagonal C and the right-hand side F.
struct TridiagonalRow {
    double A, B, C, F;
};

// Whether the elimination may take an identity row (A = B = 0, C = 1) without its division: such a
// row's values are Alpha = 0 and Beta = F. Newton's rows ahead of a moving front are the
// identity's, often half the grid; Picard's elimination performs every row's operations, the
// window's, so that its values and faults stay the window's.
enum class IdentityRows { Eliminate, Skip };

// Forward elimination over j = 1..n-1; rowAt(j) forms row j when the elimination reaches it, so
// that a caller whose rows cost logarithms and exponentials overlaps them with the chain of
// divisions. alpha[1] and beta[1] must be set.
template <IdentityRows Identity = IdentityRows::Eliminate, class RowAt>
inline void EliminateForward(std::int32_t n, RowAt&& rowAt, double* alpha, double* beta) {
    using rtl::CheckedAdd;
    using rtl::CheckedDivide;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    for (std::int32_t j = 1; j < n; ++j) {
        const TridiagonalRow r = rowAt(j);
        if constexpr (Identity == IdentityRows::Skip) {
            if (r.A == 0.0 && r.B == 0.0 && r.C == 1.0) {
                alpha[j + 1] = 0.0;
                beta[j + 1] = r.F;
                continue;
            }
        }
        const double d = CheckedSub(r.C, CheckedMul(r.A, alpha[j]));
        alpha[j + 1] = CheckedDivide(r.B, d);
        beta[j + 1] = CheckedDivide(CheckedAdd(CheckedMul(beta[j], r.A), r.F), d);
    }
}

// Back substitution over l = n-1..1 into x, whose x[n] must be set; visit(l) is called once x[l]
// is stored (the callers take their largest change on the way).
template <class Visit>
inline void SubstituteBack(std::int32_t n, const double* alpha, const double* beta, double* x, Visit&& visit) {
    for (std::int32_t l = n - 1; l >= 1; --l) {
        x[l] = rtl::CheckedAdd(rtl::CheckedMul(alpha[l + 1], x[l + 1]), beta[l + 1]);
        visit(l);
    }
}

}  // namespace solver::scheme
